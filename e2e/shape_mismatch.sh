# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154  # work, kept, rev_twips: set by scripts/e2e.sh
# End-to-end step: a wrong answer for a file whose type has a signature. The
# restoration asks before it writes; 解答を見直す (Escape) goes back to the
# first question with nothing written and the answer kept, and the mended
# answer restores the picture. Sourced by scripts/e2e.sh once the main run is
# over; uses its variables.

# A 1 x 1 PNG, and the answer whose bytes encode it.
_e2e_png_base64='iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
_e2e_png_answer=mike
# One character off, as a slip of the finger gives.
_e2e_png_wrong=mika

# Writes file $1 XORed with the bytes of the ASCII text $2, repeated, to $3:
# the encoded file the tool would write under that answer.
_e2e_xor_file() {
    local key=$2 bytes out="" i k
    read -r -a bytes <<<"$(od -An -v -tu1 "$1" | tr '\n' ' ')"
    for ((i = 0; i < ${#bytes[@]}; i++)); do
        printf -v k '%d' "'${key:i % ${#key}:1}"
        printf -v k '\\x%02x' $((bytes[i] ^ k))
        out+=$k
    done
    printf '%b' "$out" >"$3"
}

e2e_shape_mismatch() {
    e2e_step "9 a wrong answer for a picture: the shape question, 解答を見直す, nothing written"
    local photo="$work/写真.png" photo_saved="$kept/写真.png"
    printf '%s' "$_e2e_png_base64" | base64 -d >"$photo_saved"
    printf '猫の名前は？\r\n' | iconv -f UTF-8 -t CP932 >"$photo.mon"
    _e2e_xor_file "$photo_saved" "$_e2e_png_answer" "$photo.qu1"
    local before
    before=$(ls -A "$work" | sort)

    e2e_start_program "$photo.mon"
    e2e_window "暗証問題"
    local main=$E2E_FOUND
    e2e_window "復元"
    local restore=$E2E_FOUND
    e2e_click "$restore" $rev_twips 120 1920 5535 270                 # Text1
    e2e_type "$_e2e_png_wrong"
    e2e_click "$restore" $rev_twips 2040 2400 1695 495                # 確定
    e2e_click "$restore" $rev_twips 3960 2400 1695 495                # 復元開始
    e2e_window "ファイルの復元"
    local box=$E2E_FOUND
    e2e_shot "$box" shape-mismatch
    e2e_activate "$box"
    e2e_key Escape
    e2e_window_gone "$box" "ファイルの復元"
    [ "$(ls -A "$work" | sort)" = "$before" ] || e2e_fail "解答を見直す wrote something: $(ls -A "$work" | tr '\n' ' ')"
    e2e_log "a wrong answer drew the shape question; 解答を見直す wrote nothing"

    # Back at the first question with the wrong answer kept: mend it.
    e2e_click "$restore" $rev_twips 120 1920 5535 270
    e2e_key ctrl+a
    e2e_type "$_e2e_png_answer"
    e2e_click "$restore" $rev_twips 2040 2400 1695 495
    e2e_click "$restore" $rev_twips 3960 2400 1695 495
    accept_message "暗証問題" message-restored-picture "$main" "$restore"
    cmp "$photo" "$photo_saved" || e2e_fail "the mended answer did not restore the picture"
    e2e_log "the mended answer restored the picture with no question"

    e2e_activate "$restore"
    e2e_key alt+F4
    e2e_window_gone "$restore" "復元"
    e2e_quit_program "$main"
}
