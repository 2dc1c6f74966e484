#!/usr/bin/env bash
# Draws the program's icon and writes it as a Windows .ico file: make-icon.sh OUT.ico
# The one source of the icon of both front ends (the Win32 program's resource, the Qt windows' resource):
# six white sound bars on a blue rounded square, 16, 32 and 48 pixels, 32-bit with alpha, each pixel sampled
# four times for smooth edges.
set -euo pipefail
out=${1:?usage: make-icon.sh OUT.ico}
mkdir -p "$(dirname "$out")"
sizes=(16 32 48)
bars=(14 30 44 24 36 18)  # bar lengths on a 64-unit square; bar i stands at x = 12 + 8 i

le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# Where a sample falls, in 64ths of the icon times the size, into `hit`: 0 outside, 1 on the square, 2 on a bar.
hit=0
sample() {
    local a=$1 b=$2 s=$3 dx dy i bx top bottom half
    hit=0
    ((a >= 2 * s && a <= 62 * s && b >= 2 * s && b <= 62 * s)) || return 0
    dx=0 dy=0
    ((a < 14 * s)) && dx=$((14 * s - a))
    ((a > 50 * s)) && dx=$((a - 50 * s))
    ((b < 14 * s)) && dy=$((14 * s - b))
    ((b > 50 * s)) && dy=$((b - 50 * s))
    ((dx * dx + dy * dy <= 144 * s * s)) || return 0
    half=$((5 * s / 2))
    for i in "${!bars[@]}"; do
        bx=$(((12 + 8 * i) * s))
        top=$(((64 - bars[i]) * s / 2))
        bottom=$(((64 + bars[i]) * s / 2))
        dx=$((a - bx))
        dy=0
        ((b < top)) && dy=$((top - b))
        ((b > bottom)) && dy=$((b - bottom))
        if ((dx * dx + dy * dy <= half * half)); then
            hit=2
            return 0
        fi
    done
    hit=1
}

# One image into `data`: BITMAPINFOHEADER, then bottom-up BGRA rows, then an all-clear AND mask.
data=""
image() {
    local s=$1 x y sx sy blue white alpha r g b mask_row pixel
    data=$(le32 40)$(le32 "$s")$(le32 $((2 * s)))$(le16 1)$(le16 32)$(le32 0)$(le32 0)$(le32 0)$(le32 0)$(le32 0)$(le32 0)
    for ((y = s - 1; y >= 0; y--)); do
        for ((x = 0; x < s; x++)); do
            blue=0 white=0
            for sy in 1 3; do
                for sx in 1 3; do
                    sample $(((4 * x + sx) * 16)) $(((4 * y + sy) * 16)) "$s"
                    if ((hit == 1)); then blue=$((blue + 1)); elif ((hit == 2)); then white=$((white + 1)); fi
                done
            done
            alpha=$(((blue + white) * 255 / 4))
            if ((blue + white == 0)); then
                r=0 g=0 b=0
            else
                r=$(((blue * 0x1f + white * 255) / (blue + white)))
                g=$(((blue * 0x6f + white * 255) / (blue + white)))
                b=$(((blue * 0xb2 + white * 255) / (blue + white)))
            fi
            printf -v pixel '\\x%02x\\x%02x\\x%02x\\x%02x' "$b" "$g" "$r" "$alpha"
            data+=$pixel
        done
    done
    mask_row=$((((s + 31) / 32) * 4))
    for ((y = 0; y < s * mask_row; y++)); do data+='\x00'; done
}

header=$(le16 0)$(le16 1)$(le16 ${#sizes[@]})
entries=""
images=""
offset=$((6 + 16 * ${#sizes[@]}))
for s in "${sizes[@]}"; do
    image "$s"
    bytes=$((40 + s * s * 4 + s * (((s + 31) / 32) * 4)))
    entries+=$(printf '\\x%02x\\x%02x' "$s" "$s")'\x00\x00'$(le16 1)$(le16 32)$(le32 "$bytes")$(le32 "$offset")
    images+=$data
    offset=$((offset + bytes))
done
printf '%b' "$header$entries$images" >"$out.tmp"
mv "$out.tmp" "$out"
