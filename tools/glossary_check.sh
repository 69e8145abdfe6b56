#!/usr/bin/env bash
# Lists every Chinese control name the code gives or looks up that docs/GLOSSARY.md lacks,
# and exits 1 when there is one.
#
#   tools/glossary_check.sh           check; prints the missing names with where they occur
#   tools/glossary_check.sh --list    prints every name found, with its files, and checks nothing
#
# Run from anywhere inside the repository. Needs bash and perl.
#
# A name is found where the code gives an object its name or looks one up by name:
#   - a Chinese identifier in code (outside strings and comments);
#   - the name argument of named(), placed(), setObjectName(), findChild(), findChildren(),
#     the window's timer() helper and ToolTimers::timer(), the recording panel's comboBox(),
#     the properties panel's row(), makePlacementCombo(), MainMenus::action() and menu(),
#     the menu check helper check() and the tests' control<>() (src/ and tests/; in tests/
#     menu() is a helper that takes a caption and is left out);
#   - a `constexpr char kSomethingTimer[]` / `kSomethingName[]` constant;
#   - a plain (unwrapped) string that has the shape of a form name: a role prefix and an
#     underscore (选择框_录音, 按钮_确定), or a role word at its end, with or without a number
#     (标签18, 雪花类型框, 录制钮); this finds the names kept in tables;
#   - a string template of a numbered series ("状态条1_%1");
#   - the menus' object names built from the menu table (menu, menu/submenu,
#     menu[/submenu]/caption, and the effects' items), and the toolbar's 工具条1/<index>
#     from the tool table;
#   - a word in a comment (quoted texts left out) with a role prefix and an underscore or a
#     role word and a number, such as a control the code only mentions (录音1).
# A name with %1 in it stands for a numbered series: the glossary must list at least one
# member (状态条1_%1 is met by `状态条1_0`).
# The glossary has a name when it shows it in backquotes: `主画板`.
set -euo pipefail

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
cd "$root"
case ${1:-} in
'') mode=check ;;
--list) mode=list ;;
*)
    echo "usage: $0 [--list]" >&2
    exit 2
    ;;
esac

export GLOSSARY_MODE=$mode
mapfile -d '' files < <(find src tests -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
perl -CSAD - "${files[@]}" <<'PERL'
use strict;
use warnings;
use utf8;

my $mode = $ENV{GLOSSARY_MODE};
my %found;    # name => { "file" => 1 }
my %constInt; # kName => value, for the tool table
my (@menuRows, @menuTitles, @effectRows, @toolRows);

sub add { my ($name, $file) = @_; $found{$name}{$file} = 1; }
sub hasHan { return $_[0] =~ /\p{Han}/; }

# Role words a form name ends with: with a number (标签18, 录音1) or without one (雪花类型框,
# 录制钮); the underscore form is a role prefix and a name (选择框_录音, 按钮_确定).
my $numberedRole = qr/(?:标签|按钮|钮|框|器|时钟|条|画板|录音|对话框)\d+$/;
my $plainRole = qr/(?:框|钮|器|条|时钟|标签)$/;
sub nameShaped {
    my ($t, $strict) = @_;
    return 0 unless hasHan($t);
    return 0 if $t =~ /[\s：:，。！？、（）()“”"\/%]/;
    return 1 if $t =~ /^\p{Han}+\d*_[\p{Han}A-Za-z0-9]+$/;
    return 1 if $t =~ /^\p{Han}+\d+$/ && $t =~ $numberedRole;
    return 1 if !$strict && $t =~ /^[\p{Han}A-Za-z]*$plainRole/;
    return 0;
}

# Splits the inside of a call into its top-level arguments.
sub splitArgs {
    my ($s) = @_;
    my @args; my $depth = 0; my $cur = "";
    for my $c (split //, $s) {
        if ($c =~ /[(\[{]/) { $depth++; }
        elsif ($c =~ /[)\]}]/) { $depth--; }
        if ($c eq "," && $depth == 0) { push @args, $cur; $cur = ""; next; }
        $cur .= $c;
    }
    push @args, $cur;
    return @args;
}

my $LIT = qr/\x{E000}(\d+)\x{E001}/;
my $WRAPPED = qr/^\s*(?:(?:QStringLiteral|QString::fromUtf8|QLatin1String|QString)\(\s*$LIT\s*\)|$LIT)\s*$/;

# Argument positions (1-based) of the name; 0: any argument that is a string.
my %nameArg = (named => 2, placed => 2, setObjectName => 1, findChild => 1, findChildren => 1,
               timer => 0, comboBox => 2, row => 3, makePlacementCombo => 2, control => 1,
               action => 1, menu => 1, check => 2);

for my $file (@ARGV) {
    open my $fh, "<:encoding(UTF-8)", $file or die "$file: $!";
    local $/; my $src = <$fh>; close $fh;
    my $inTests = $file =~ m{^tests/};

    # Code with every string replaced by a marker, the strings and the comments aside.
    my (@lits, @comments); my $code = "";
    while ($src =~ /\G(?:(\/\/[^\n]*)|(\/\*.*?\*\/)|R"([^(\s]*)\((.*?)\)\3"|"((?:\\.|[^"\\\n])*)"|('(?:\\.|[^'\\\n])*')|([^"'\/R]+|.))/gsc) {
        if (defined $1 || defined $2) { push @comments, defined $1 ? $1 : $2; $code .= " "; }
        elsif (defined $4) { push @lits, $4; $code .= "\x{E000}$#lits\x{E001}"; }
        elsif (defined $5) { push @lits, $5; $code .= "\x{E000}$#lits\x{E001}"; }
        elsif (defined $6) { $code .= "0"; }
        else { $code .= $7; }
    }

    # Chinese identifiers.
    my $bare = $code; $bare =~ s/$LIT/""/g;
    while ($bare =~ /([\p{L}_][\p{L}\p{N}_]*)/g) { add($1, $file) if hasHan($1); }

    # Name arguments of the naming and look-up calls.
    while ($code =~ /\b(named|placed|setObjectName|findChild|findChildren|timer|comboBox|row|makePlacementCombo|control|action|menu|check)\s*(?:<[^<>()]*>)?\s*(\((?:[^()]++|(?2))*\))/g) {
        my ($fn, $paren) = ($1, $2);
        # The tests' menu() helpers take a caption, not a name.
        next if $inTests && $fn eq "menu";
        my @args = splitArgs(substr($paren, 1, -1));
        my @pos = $nameArg{$fn} ? ($nameArg{$fn}) : (1 .. @args);
        for my $p (@pos) {
            next unless defined $args[$p - 1] && $args[$p - 1] =~ $WRAPPED;
            my $t = $lits[defined $1 ? $1 : $2];
            add($t, $file) if hasHan($t);
        }
    }
    next if $inTests;

    # Name constants.
    while ($code =~ /char\s+k\w*(?:Timer|Name)\s*\[\s*\]\s*=\s*$LIT/g) {
        add($lits[$1], $file) if hasHan($lits[$1]);
    }

    # Plain strings shaped like form names (the names kept in tables).
    while ($code =~ /(QStringLiteral|fromUtf8|QLatin1String|QString)?\s*(\(\s*)?$LIT/g) {
        next if defined $1;
        add($lits[$3], $file) if nameShaped($lits[$3], 0);
    }

    # Numbered series named by a template: "状态条1_%1".
    for my $t (@lits) {
        add($t, $file) if $t =~ /^(.+)%1$/ && nameShaped("${1}0", 1);
    }

    # Name-shaped words in comments, quoted texts left out.
    for my $c (@comments) {
        (my $t = $c) =~ s/"[^"]*"|“[^”]*”|‘[^’]*’//g;
        while ($t =~ /([\p{Han}A-Za-z0-9_]+)/g) {
            my $w = $1;
            add($w, $file) if nameShaped($w, 1);
        }
    }

    # Tables the menus and the toolbar are built from.
    if ($file =~ m{src/app/menus\.cpp$}) {
        while ($code =~ /titles\s*=\s*\{([^}]*)\}/g) { my $l = $1; push @menuTitles, $lits[$1] while $l =~ /$LIT/g; }
        while ($code =~ /\{\s*$LIT\s*,\s*$LIT\s*,\s*($LIT|kEffectItems)\s*,\s*$LIT\s*,\s*(?:true|false)\s*,/g) {
            push @menuRows, [$lits[$1], $lits[$2], defined $4 ? $lits[$4] : undef, $file];
        }
    }
    if ($file =~ m{src/effects/effect_table\.cpp$}) {
        while ($code =~ /\{\s*$LIT\s*,\s*$LIT\s*,\s*$LIT\s*,/g) { push @effectRows, [$lits[$2], $lits[$3], $file]; }
    }
    while ($code =~ /constexpr\s+int\s+(k\w+)\s*=\s*(\d+)\s*;/g) { $constInt{$1} = $2; }
    if ($file =~ m{src/board/tools/tool_table\.cpp$}) {
        while ($code =~ /\{\s*(\d+|k\w+)\s*,\s*$LIT\s*,/g) { push @toolRows, [$1, $file]; }
    }
}

for my $t (@menuTitles) { add($t, "src/app/menus.cpp"); }
for my $r (@menuRows) {
    my ($menu, $sub, $caption, $file) = @$r;
    my $path = $menu;
    if ($sub ne "") { $path .= "/$sub"; add($path, $file); }
    if (!defined $caption) {
        my $popup = $menu eq "弹出";
        for my $e (@effectRows) {
            my $c = $popup ? $e->[1] : $e->[0];
            add("$menu/$c", $e->[2]) if $c ne "";
        }
        next;
    }
    next if $caption eq "-";
    add("$path/$caption", $file);
}
for my $r (@toolRows) {
    my ($index, $file) = @$r;
    $index = $constInt{$index} if $index =~ /^k/ && exists $constInt{$index};
    add("工具条1/$index", $file) if $index =~ /^\d+$/;
}

if ($mode eq "list") {
    for my $n (sort keys %found) { print "$n\t", join(" ", sort keys %{$found{$n}}), "\n"; }
    printf STDERR "%d names\n", scalar keys %found;
    exit 0;
}

open my $g, "<:encoding(UTF-8)", "docs/GLOSSARY.md" or die "docs/GLOSSARY.md: $!\n";
my $glossary = do { local $/; <$g> };
my %listed; $listed{$1} = 1 while $glossary =~ /`([^`\n]+)`/g;
my @missing;
for my $n (sort keys %found) {
    if ($n =~ /^(.*)%1(.*)$/) {
        my ($pre, $post) = (quotemeta $1, quotemeta $2);
        next if grep { /^$pre\d+$post$/ } keys %listed;
    } else {
        next if $listed{$n};
    }
    push @missing, $n;
}
my $total = scalar keys %found;
if (@missing) {
    print "docs/GLOSSARY.md lacks these names:\n";
    print "  $_\t", join(" ", sort keys %{$found{$_}}), "\n" for @missing;
    printf "%d of %d names missing\n", scalar @missing, $total;
    exit 1;
}
printf "docs/GLOSSARY.md lists all %d names found in the code\n", $total;
PERL
