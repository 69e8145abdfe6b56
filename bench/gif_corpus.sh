#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the clips gif_bench is measured on, in OUT (default ./gif_corpus): one
# folder of PNG frames per clip, named KIND-SEED, with the frame delay in
# OUT/KIND-SEED/delay. Kinds: drifting gradients, a fractal zoom, cellular
# patterns (life, cellauto), a test card, and desktops of X clients under Xvfb
# (a terminal printing text, a scrolling text, moving windows, and scenes of many
# clients drawn from the seed: sizes, places, menus, a moving pointer).
#
#   bench/gif_corpus.sh [OUT] [SEEDS] [FIRST]
#
# SEEDS: how many seeds per kind (default 2), from FIRST on (default 1). Held-out
# clips of the same kinds come from seeds no one tuned on, e.g. `… 3 101`.
#
# The gradients differ from run to run: ffmpeg 5.1's gradients source draws its
# colours and centres anew each time whatever its seed, so every corpus made has
# new gradient clips. The other lavfi kinds come out the same for the same seed.
#
# Needs ffmpeg; the desktops also Xvfb, openbox, xdotool, xterm and x11-apps
# (Debian: xvfb openbox xdotool xterm x11-apps x11-utils); npm
# for gifski 1.7.1, installed into OUT/.tools when there is no gifski on the PATH.
set -eu
out=${1:-gif_corpus}
seeds=${2:-2}
first=${3:-1}
last=$((first + seeds - 1))
size=${GIF_CORPUS_SIZE:-480x360}
frames=${GIF_CORPUS_FRAMES:-40}
mkdir -p "$out"

clip() {  # clip NAME DELAY_MS LAVFI_SOURCE
    dir="$out/$1"
    [ -f "$dir/delay" ] && return 0
    mkdir -p "$dir"
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$3" -vf format=rgb24 -frames:v "$frames" "$dir/f%03d.png"
    echo "$2" > "$dir/delay"
}

s=$first
while [ "$s" -le "$last" ]; do
    clip "gradients-$s" 100 "gradients=size=$size:rate=10:seed=$((s * 7)):speed=0.0$((s + 1)):type=$((s % 4)):nb_colors=$((s % 3 + 2))"
    clip "mandelbrot-$s" 50 "mandelbrot=size=$size:rate=20:start_scale=$((2 + s)):end_scale=0.3:outer=normalized_iteration_count"
    clip "life-$s" 100 "life=size=$size:rate=10:seed=$((s * 13)):mold=10:life_color=#ffd040:death_color=#203060:mold_color=#402020"
    clip "cellauto-$s" 100 "cellauto=size=$size:rate=10:seed=$((s * 17)):rule=$((s == 1 ? 110 : 30))"
    clip "testsrc2-$s" 100 "testsrc2=size=$size:rate=10,hue=h=$((s * 40))"
    s=$((s + 1))
done

# Desktops: a fresh X server per seed; the pointer and windows move differently per seed.
desktop() {  # desktop NAME SEED SCRIPT
    dir="$out/$1"
    [ -f "$dir/delay" ] && return 0
    command -v Xvfb >/dev/null && command -v xterm >/dev/null || { echo "skipping $1: no Xvfb or xterm" >&2; return 0; }
    mkdir -p "$dir"
    display=:$((140 + $2))
    Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    DISPLAY=$display sh -c "$3" >/dev/null 2>&1 &
    scene=$!
    sleep 2
    ffmpeg -hide_banner -loglevel error -y -f x11grab -framerate 10 -video_size "$size" -i "$display+0,0" \
        -frames:v "$frames" "$dir/f%03d.png" || true
    kill "$scene" "$wm" "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    echo 100 > "$dir/delay"
}

s=$first
while [ "$s" -le "$last" ]; do
    desktop "terminal-$s" "$s" "xterm -geometry 70x22+10+10 -e sh -c 'for i in \$(seq 400); do ls -l /usr/bin | sed -n \"$((s * 50)),\\\$p\" | head -3; sleep 0.1; done' &
        xclock -update 1 -geometry 120x120+330+200 & sleep 100"
    desktop "scrolling-$s" "$((s + 10))" "xterm -geometry 80x24+0+0 -fa Monospace -fs $((8 + s)) -e sh -c 'man -P cat ls 2>/dev/null | while read l; do echo \"\$l\"; sleep 0.05; done; sleep 100' & sleep 100"
    desktop "windows-$s" "$((s + 20))" "xlogo -geometry 150x150+20+20 & xcalc -geometry +250+40 & xeyes -geometry 120x90+40+230 &
        xmessage -geometry +200+250 'Tamberly $s: a moving window over others' & sleep 1.5;
        w=\$(xdotool search --class xlogo | head -1);
        for i in \$(seq 60); do xdotool windowmove \$w \$((20 + i * $((s + 2)))) \$((20 + i * 2)); xdotool mousemove \$((100 + i * 4)) \$((300 - i * $s)); sleep 0.1; done; sleep 100"
    s=$((s + 1))
done
# Desktops of many X clients: for each seed a screen size, a captured part, a set of
# clients at places and sizes of their own, and a script of pointer moves, menus
# opened and walked through, windows moved, raised and typed into. All drawn from
# the seed by a small generator of its own, so a seed gives the same clients and
# script anywhere (what clocks show and how far text has got when a frame is taken
# still vary from run to run).
clients() {  # clients NAME SEED
    dir="$out/$1"
    [ -f "$dir/delay" ] && return 0
    for tool in Xvfb openbox xdotool xterm xclock xedit; do
        command -v "$tool" >/dev/null || { echo "skipping $1: no $tool" >&2; return 0; }
    done
    r=$(( $2 * 7919 + 17 ))
    roll() {  # roll N: n = a number in 0..N-1 from the seed's sequence
        r=$(( (r * 1103515245 + 12345) % 2147483648 ))
        n=$(( (r / 65536) % $1 ))
    }
    pick() {  # pick WORD...: w = one of the words
        roll $#
        shift "$n"
        w=$1
    }
    pick 640x480 800x600 1024x768 1280x720
    screen=$w
    sw=${screen%x*} sh=${screen#*x}
    # The captured part: the whole screen or its top-left corner, of an even size.
    roll 3
    cw=$(( (sw - n * sw / 5) / 2 * 2 )) ch=$(( (sh - n * sh / 5) / 2 * 2 ))
    # The bottom-right eighth of the capture stays free at first: the root menu opens there.
    fx=$(( cw * 3 / 4 )) fy=$(( ch * 3 / 4 ))
    setup="cd $(pwd)"
    place() {  # place W H: x y, a place for a window of that size left or above the free corner
        roll $(( fx > 40 ? fx - 20 : 20 )); x=$n
        roll $(( ch - H > 20 ? ch - H : 20 )); y=$n
        if [ $(( x + W )) -gt "$fx" ] && [ $(( y + H )) -gt "$fy" ]; then y=$(( fy - H > 0 ? fy - H : 0 )); fi
    }
    text="$dir/.text"
    mkdir -p "$dir"
    # Odd seeds draw without antialiasing where they can (core fonts, no Render), in
    # an Openbox theme without gradients, as plain desktops do: about 150 to 450
    # colours in all, often few enough for one table. Even seeds have both, and
    # antialiased text, and run to a few thousand.
    plain=$(( $2 % 2 ))
    if [ "$plain" = 1 ]; then
        pick Breeze-ob Nightmare Nightmare-01 Orang
    else
        pick Artwiz-boxed Bear2 Clearlooks Mikachu Natura Onyx Syscrash
    fi
    sed "s|<name>Clearlooks</name>|<name>$w</name>|" /etc/xdg/openbox/rc.xml > "$dir/.rc.xml"
    fonts=
    render=-render
    if [ "$plain" = 1 ]; then
        fonts="$dir/.fonts.conf"
        render=+render
        cat > "$fonts" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
CONF
    fi
    { echo "Tamberly desktop $2"; ls -l /usr/bin | head -40; } > "$text"
    roll 3; count=$(( 4 + n ))
    i=0
    while [ "$i" -lt "$count" ]; do
        # The plain ones draw with core fonts only.
        if [ "$plain" = 1 ]; then
            pick xterm xterm xclock oclock xeyes xlogo xmessage ico xbiff
        else
            pick xterm xterm xclock oclock xeyes xlogo xcalc xedit xload xfontsel xfd xmessage ico bitmap xterm-ttf xbiff
        fi
        case $w in
        xterm|xterm-ttf)
            roll 40; cols=$(( 30 + n )); roll 12; rows=$(( 6 + n ))
            pick black white '#202830' '#f0f0e0' navy; bg=$w
            case $bg in black|'#202830'|navy) pick white green yellow '#c0c0c0' ;; *) pick black '#102040' darkred ;; esac; fg=$w
            font="-fn fixed"; W=$(( cols * 6 + 4 )) H=$(( rows * 13 + 4 ))
            if [ "$w" = xterm-ttf ] || { [ "$plain" = 0 ] && roll 2 && [ "$n" = 1 ]; }; then
                roll 4; font="-fa Monospace -fs $(( 8 + n ))"; W=$(( cols * (8 + n) )) H=$(( rows * (14 + 2 * n) ))
            fi
            place; roll 3
            case $n in
            0) job="while :; do date; ls -l /usr/bin | sed -n \"\$(( \$(date +%s) % 300 )),+2p\"; sleep 0.3; done" ;;
            1) job="cat $text; while :; do sleep 1; done" ;;
            *) job="i=0; while :; do i=\$((i+1)); echo \"line \$i of a slowly scrolling log\"; sleep 0.15; done" ;;
            esac
            setup="$setup
xterm -geometry ${cols}x${rows}+$x+$y -bg '$bg' -fg '$fg' $font -e sh -c '$job' &" ;;
        xclock|oclock|xeyes|xlogo|xload|xbiff|ico)
            roll 120; W=$(( 80 + n )); H=$W; place
            opts="-geometry ${W}x$H+$x+$y"
            case $w in
            xclock) roll 2; if [ "$n" = 1 ]; then opts="$opts -digital -strftime '%H:%M:%S'"; fi
                if [ "$plain" = 1 ]; then opts="$opts -norender"; fi; opts="$opts -update 1" ;;
            xeyes) opts="$opts $render" ;;
            xlogo) if [ "$plain" = 0 ]; then opts="$opts -render"; fi ;;
            xload) opts="$opts -update 1" ;;
            ico) opts="$opts -faces" ;;
            esac
            setup="$setup
$w $opts &" ;;
        xcalc) W=230 H=320; place; setup="$setup
xcalc -geometry +$x+$y &" ;;
        xedit) W=500 H=400; place; setup="$setup
xedit -geometry 420x300+$x+$y $text &" ;;
        xfontsel) W=500 H=200; place; setup="$setup
xfontsel -geometry +$x+$y &" ;;
        xfd) W=400 H=500; place; setup="$setup
xfd -fn fixed -geometry +$x+$y &" ;;
        bitmap) W=400 H=400; place; setup="$setup
bitmap -geometry +$x+$y $dir/.bitmap &" ;;
        xmessage) W=300 H=80; place; setup="$setup
xmessage -geometry +$x+$y -buttons ok,cancel,retry 'Tamberly $2: a message over other windows' &" ;;
        esac
        i=$(( i + 1 ))
    done
    # The scene: a step every 0.1 s or so while the frames are taken.
    steps=$(( frames + 10 ))
    scene="px=$(( cw / 2 )); py=$(( ch / 2 ))"
    k=0
    while [ "$k" -lt "$steps" ]; do
        roll "$cw"; tx=$n; roll "$ch"; ty=$n
        scene="$scene
xdotool mousemove $tx $ty; px=$tx; py=$ty; sleep 0.1"
        k=$(( k + 1 ))
        roll 7
        case $n in
        0|1)  # the pointer glides somewhere
            roll "$cw"; tx=$n; roll "$ch"; ty=$n
            scene="$scene
for j in 1 2 3 4; do xdotool mousemove \$(( px + ($tx - px) * j / 4 )) \$(( py + ($ty - py) * j / 4 )); sleep 0.05; done; px=$tx; py=$ty"
            k=$(( k + 2 )) ;;
        2)  # the root menu, walked down and closed
            roll $(( cw - fx )); mx=$(( fx + n )); roll $(( ch - fy )); my=$(( fy + n ))
            scene="$scene
xdotool mousemove $mx $my click 3; sleep 0.2
for j in 1 2 3 4 5 6; do xdotool mousemove $(( mx + 30 )) \$(( $my + j * 20 )); sleep 0.1; done
xdotool key Escape; px=$(( mx + 30 )); py=$(( my + 120 ))"
            k=$(( k + 8 )) ;;
        3)  # a window's own menu (Alt+space), walked and closed
            scene="$scene
w=\$(xdotool search --onlyvisible --name . 2>/dev/null | sed -n '$(( k % 4 + 1 ))p'); [ -n \"\$w\" ] && xdotool windowactivate \$w; sleep 0.1
xdotool key alt+space; sleep 0.2; for j in 1 2 3; do xdotool key Down; sleep 0.1; done; xdotool key Escape"
            k=$(( k + 6 )) ;;
        4)  # a window moves across
            roll "$fx"; tx=$n; roll "$fy"; ty=$n
            scene="$scene
w=\$(xdotool search --onlyvisible --name . 2>/dev/null | sed -n '$(( k % 5 + 1 ))p')
if [ -n \"\$w\" ]; then eval \$(xdotool getwindowgeometry --shell \$w); for j in 1 2 3 4 5 6 7 8; do xdotool windowmove \$w \$(( X + ($tx - X) * j / 8 )) \$(( Y + ($ty - Y) * j / 8 )); sleep 0.1; done; fi"
            k=$(( k + 8 )) ;;
        5)  # another window comes to the front
            scene="$scene
w=\$(xdotool search --onlyvisible --name . 2>/dev/null | sed -n '$(( k % 3 + 1 ))p'); [ -n \"\$w\" ] && xdotool windowactivate \$w; sleep 0.3"
            k=$(( k + 3 )) ;;
        6)  # typed into whatever has the focus
            pick 'echo hello' 'ls /etc' 'Tamberly' 'date'
            scene="$scene
xdotool type --delay 60 '$w'; sleep 0.1"
            k=$(( k + 5 )) ;;
        esac
    done
    display_file=$dir/.display
    Xvfb -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp > "$display_file" 2>/dev/null &
    xvfb=$!
    for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$display_file" ] && break; sleep 0.3; done
    display=:$(cat "$display_file")
    if [ -n "$fonts" ]; then export FONTCONFIG_FILE="$fonts"; fi
    if [ "$plain" = 1 ]; then
        DISPLAY=$display xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.antialias: 0
Xft.rgba: none
" 2>/dev/null || true
    fi
    DISPLAY=$display openbox --sm-disable --config-file "$dir/.rc.xml" >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    DISPLAY=$display sh -c "$setup
exec sleep 1000" >/dev/null 2>&1 &
    clients=$!
    sleep 2.5
    DISPLAY=$display sh -c "$scene" >/dev/null 2>&1 &
    scene_pid=$!
    ffmpeg -hide_banner -loglevel error -y -f x11grab -framerate 10 -video_size "${cw}x$ch" -i "$display+0,0" \
        -frames:v "$frames" "$dir/f%03d.png" || true
    kill "$scene_pid" 2>/dev/null || true
    kill "$clients" "$wm" "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    unset FONTCONFIG_FILE
    rm -f "$display_file" "$text" "$dir/.bitmap" "$dir/.fonts.conf" "$dir/.rc.xml"
    echo 100 > "$dir/delay"
}

s=$first
while [ "$s" -le "$last" ]; do
    clients "clients-$s" "$s"
    s=$((s + 1))
done

# Stills of a full HD screen, written whole as a recording with 录制格式 gif does per tick.
mkdir -p "$out/stills"
[ -f "$out/stills/mandelbrot-1080.png" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "mandelbrot=size=1920x1080:start_scale=0.5" -frames:v 1 "$out/stills/mandelbrot-1080.png"
[ -f "$out/stills/testsrc2-1080.png" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "testsrc2=size=1920x1080" -frames:v 1 "$out/stills/testsrc2-1080.png"

# gifski, the peer of `gif_bench --peer gifski`, from its npm package when it is not installed.
if ! command -v gifski >/dev/null && [ ! -x "$out/.tools/node_modules/gifski/bin/debian/gifski" ]; then
    if command -v npm >/dev/null; then
        mkdir -p "$out/.tools"
        npm install --prefix "$out/.tools" --no-audit --no-fund gifski@1.7.1 >/dev/null 2>&1 \
            || echo "npm could not install gifski 1.7.1" >&2
    else
        echo "no npm: gifski is not installed" >&2
    fi
fi
echo "clips in $out"
