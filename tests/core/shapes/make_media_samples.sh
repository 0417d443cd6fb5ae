#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes real files of the media kinds that a Debian system does not ship
# ready to hand, with the tools that write them: ImageMagick for TIFF, WebP
# and BMP, Python for WAV and SQLite, flac where it is installed.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
source_png="$({ find /usr/share/icons /usr/share/pixmaps -name '*.png' -size +2k 2>/dev/null || true; } | sort | sed -n 1,6p)"
i=0
for png in $source_png; do
    i=$((i + 1))
    convert "$png" "sample$i.tif" 2>/dev/null || true
    convert "$png" -compress lzw "sample${i}_lzw.tif" 2>/dev/null || true
    convert "$png" "sample$i.webp" 2>/dev/null || true
    convert "$png" -define webp:lossless=true "sample${i}_lossless.webp" 2>/dev/null || true
    convert "$png" "sample$i.bmp" 2>/dev/null || true
    convert "$png" "sample$i.jpg" 2>/dev/null || true
    convert "$png" -interlace Plane "sample${i}_progressive.jpg" 2>/dev/null || true
done
python3 - <<'PY'
import math, sqlite3, struct, wave
for n, (rate, channels, width) in enumerate([(8000, 1, 1), (22050, 1, 2), (44100, 2, 2), (48000, 2, 3)]):
    with wave.open(f"sample{n}.wav", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
        frames = bytearray()
        for i in range(rate // 2):
            v = int(0.4 * math.sin(i * 0.05) * (2 ** (8 * width - 1) - 1))
            sample = (v + 128).to_bytes(1, "little") if width == 1 else v.to_bytes(width, "little", signed=True)
            frames += sample * channels
        w.writeframes(bytes(frames))
for n, rows in enumerate([20, 2000, 20000]):
    db = sqlite3.connect(f"sample{n}.sqlite")
    db.execute("create table t (id integer primary key, name text, value real, data blob)")
    db.execute("create index t_name on t(name)")
    db.executemany("insert into t (name, value, data) values (?, ?, ?)",
                   [(f"名前{i}", i * 1.5, bytes([i % 256]) * (i % 40)) for i in range(rows)])
    db.commit(); db.close()
PY
if command -v flac >/dev/null; then
    for wav in sample1.wav sample2.wav; do flac -s -f "$wav" -o "${wav%.wav}.flac" || true; done
fi
