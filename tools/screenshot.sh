#!/usr/bin/env bash
# Takes a screenshot of the main window showing a small catalogue, under a virtual X
# server, and writes it as an image (PNG by the file name's extension).
#
#   tools/screenshot.sh OUTPUT.png [BUILD_DIR]
#
# Builds the program and the command-line companion into BUILD_DIR (default
# build/screenshot) when they are not there, puts the program into a temporary program
# folder with a new catalogue of a few records, starts it under xvfb-run with settings
# and runtime files of its own (the user's real settings are not touched), waits until
# the splash has gone and grabs the screen with ImageMagick's import.
# Needs: xvfb (xvfb-run), imagemagick (import), sqlite3, cmake, ninja-build.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 OUTPUT.png [BUILD_DIR]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
build=$(realpath -m "${2:-$root/build/screenshot}")

missing=()
for tool in xvfb-run import sqlite3 cmake ninja; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "missing: ${missing[*]} (apt-get install xvfb imagemagick sqlite3 cmake ninja-build)" >&2
  exit 1
fi

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDX_TESTS=OFF -DSDX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target sonduvex32 sonduvex-cli >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
program="$work/program"
mkdir -p "$program" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/src/app/sonduvex32" "$program/"
cp "$root/data/help/sonduvex.html" "$program/"
"$build/tools/cli/sonduvex-cli" create-catalogue "$program/Sonduvex.mdb" >/dev/null

# A few records as a scan would leave them. Dates are day numbers counted from
# 1899-12-30 (the time of day as the fraction).
sqlite3 "$program/Sonduvex.mdb" <<'SQL'
INSERT INTO tabStyle (STYLE) VALUES ('Pop'), ('Rock'), ('Klassik'), ('Jazz');
INSERT INTO tabClass (CLASS) VALUES ('General MIDI'), ('Karaoke'), ('Roland GS');
INSERT INTO tabData (Title, Lyrics, Author, StyleID, ClassID, Style, Class, Comments, LongName, FileSize,
                     LastDate, Tempo, Length, NumberOfTracks, MidiFormat, KeySign, TimeSign, LengthTime,
                     CopyrightNotice, DiskVolume, PfadFileName)
VALUES
 ('Abendlied', 1, 'Matthias Claudius', 3, 1, 'Klassik', 'General MIDI', 'Vierstimmiger Satz',
  '/media/MIDI_CD/klassik/abendlied.mid', 18342, 35855.5, 72, 480, 5, 1, 'F major', '4/4',
  0.00237268518518519, '(c) 1998 Tolvengar', 'MIDI_CD', 'abendlied.mid'),
 ('Blue Night Drive', 0, 'The Tempo Kings', 2, 3, 'Rock', 'Roland GS', '',
  '/media/MIDI_CD/rock/bluenight.mid', 40511, 36101.75, 128, 96, 12, 1, 'E minor', '4/4',
  0.00284722222222222, '', 'MIDI_CD', 'bluenight.mid'),
 ('Karussell', 1, 'Nora Feld', 1, 2, 'Pop', 'Karaoke', 'Mit Liedtext',
  '/media/MIDI_CD/pop/karussell.mid', 27020, 36230.4375, 104, 192, 9, 1, 'G major', '3/4',
  0.00196759259259259, '(c) 1999 Feld', 'MIDI_CD', 'karussell.mid'),
 ('Smoke Rings', 0, 'Lena Ostrow Quartet', 4, 1, 'Jazz', 'General MIDI', '',
  '/media/MIDI_CD/jazz/smokerings.mid', 33876, 36301.6, 92, 384, 7, 0, 'B flat major', '4/4',
  0.00318287037037037, '', 'MIDI_CD', 'smokerings.mid');
SQL

# The splash stays 3 s; the window is then alone on the screen.
unset QT_QPA_PLATFORM
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" &
    pid=$!
    sleep 6
    import -window root "$2"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  ' screenshot "$program/sonduvex32" "$out"

echo "$out"
