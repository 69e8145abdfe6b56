#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the clips gif_bench is measured on, in OUT (default ./gif_corpus): one
# folder of PNG frames per clip, named KIND-SEED, with the frame delay in
# OUT/KIND-SEED/delay. Kinds: drifting gradients, a fractal zoom, cellular
# patterns (life, cellauto), a test card, and desktops of X clients under Xvfb
# (a terminal printing text, a scrolling text, moving windows).
#
#   bench/gif_corpus.sh [OUT] [SEEDS]     SEEDS: how many seeds per kind (default 2)
#
# The gradients differ from run to run: ffmpeg 5.1's gradients source draws its
# colours and centres anew each time whatever its seed, so every corpus made has
# new gradient clips. The other lavfi kinds come out the same for the same seed.
#
# Needs ffmpeg; the desktops also Xvfb, openbox, xdotool, xterm and x11-apps; npm
# for gifski 1.7.1, installed into OUT/.tools when there is no gifski on the PATH.
set -eu
out=${1:-gif_corpus}
seeds=${2:-2}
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

s=1
while [ "$s" -le "$seeds" ]; do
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

s=1
while [ "$s" -le "$seeds" ]; do
    desktop "terminal-$s" "$s" "xterm -geometry 70x22+10+10 -e sh -c 'for i in \$(seq 400); do ls -l /usr/bin | sed -n \"$((s * 50)),\\\$p\" | head -3; sleep 0.1; done' &
        xclock -update 1 -geometry 120x120+330+200 & sleep 100"
    desktop "scrolling-$s" "$((s + 10))" "xterm -geometry 80x24+0+0 -fa Monospace -fs $((8 + s)) -e sh -c 'man -P cat ls 2>/dev/null | while read l; do echo \"\$l\"; sleep 0.05; done; sleep 100' & sleep 100"
    desktop "windows-$s" "$((s + 20))" "xlogo -geometry 150x150+20+20 & xcalc -geometry +250+40 & xeyes -geometry 120x90+40+230 &
        xmessage -geometry +200+250 'Tamberly $s: a moving window over others' & sleep 1.5;
        w=\$(xdotool search --class xlogo | head -1);
        for i in \$(seq 60); do xdotool windowmove \$w \$((20 + i * $((s + 2)))) \$((20 + i * 2)); xdotool mousemove \$((100 + i * 4)) \$((300 - i * $s)); sleep 0.1; done; sleep 100"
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
