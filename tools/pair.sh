#!/usr/bin/env bash
# Two copies on one machine, both pointed at the test relay on loopback, each
# with its own profile in a scratch folder under the build folder (the user's
# own profiles are not touched).
#
# qa-a starts first and qa-b once qa-a is on the relay, so the relay takes
# qa-a for user-1 ("用户1") and qa-b for user-2 ("用户2"). A copy that starts
# while the other runs has its panel moved beside the other's (both move when
# there is no room beside it), and both pets move off the panels (the panels
# moving together to make room for them where the screen has it), so both
# copies can be seen. A copy that quits leaves the relay and the other copy
# running (its letters then wait in the relay's mailbox); typing its profile
# name starts it again. Ctrl+C ends the relay and both copies.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${1:-build}")"
port="${LUMOTH_PAIR_PORT:-4318}"
config="$build/pair/config"
data="$build/pair/data"
cache="$build/pair/cache"
relay_log="$build/pair/relay.log"
profiles=(qa-a qa-b)

for profile in "${profiles[@]}"; do
  mkdir -p "$config/app.lumoth.desktop/$profile"
  printf '{"server":"http://127.0.0.1:%s","hidden":false,"opacity":1.0,"interactive":true}' "$port" \
    >"$config/app.lumoth.desktop/$profile/settings.json"
done

declare -A copy=() # profile -> pid of the running copy
relay=""
echo_relay=""
# shellcheck disable=SC2317 # run by the trap
end_all() {
  kill ${relay:+"$relay"} ${echo_relay:+"$echo_relay"} "${copy[@]}" 2>/dev/null || true
}
trap end_all EXIT
trap 'exit 130' INT TERM

# The relay's output goes to a file, so the script can read who connected, and
# on to the terminal.
: >"$relay_log"
node tools/test-relay.mjs --port "$port" >"$relay_log" 2>&1 &
relay=$!
tail -n +1 -f --pid="$relay" "$relay_log" &
echo_relay=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# Waits (up to 30 s) until the relay has said `line` `count` times.
relay_said() {
  local line=$1 count=$2
  for _ in $(seq 300); do
    (($(grep -cF -- "$line" "$relay_log") >= count)) && return 0
    kill -0 "$relay" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The visible window titled `title` of process `pid`, waiting up to `seconds`
# for it. xdotool's search ends with an X error when a window goes away while
# it walks the window tree (as a copy that is starting makes and drops
# windows), so a search that finds nothing is made again.
window_of() {
  local pid=$1 title=$2 seconds=$3 found
  for _ in $(seq $((seconds * 5))); do
    found=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && echo "$found" && return 0
    sleep 0.2
  done
  return 1
}

# "<id> <x> <y> <width> <height>" of the window titled `title` of process
# `pid` (found as window_of finds it); nothing when it is not there or goes.
placed() {
  local id geometry
  # shellcheck disable=SC2034 # all set by the geometry's eval, not all read
  local WINDOW X Y WIDTH HEIGHT SCREEN
  id=$(window_of "$1" "$2" "$3") || return 1
  geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || return 1
  eval "$geometry"
  echo "$id $X $Y $WIDTH $HEIGHT"
}

# Moves the panel of copy `pid` beside the panel of copy `other`, to the side
# `side` (right or left) where there is room; when there is none beside it,
# both panels move so that they stand side by side (tools/pair-place.mjs
# decides).
move_beside() {
  local pid=$1 other=$2 side=$3 screen_width x other_x
  local -a mine theirs # id x y width height
  read -r -a mine < <(placed "$pid" Lumoth 30) || return 0
  read -r -a theirs < <(placed "$other" Lumoth 5) || return 0
  read -r screen_width _ < <(xdotool getdisplaygeometry) || return 0
  read -r x other_x < <(node tools/pair-place.mjs "$screen_width" "$side" "${mine[3]}" "${theirs[1]}" "${theirs[3]}") || return 0
  xdotool windowmove "${mine[0]}" "$x" "${theirs[2]}"
  ((other_x == theirs[1])) || xdotool windowmove "${theirs[0]}" "$other_x" "${theirs[2]}"
}

# Moves both copies' pets where they cover neither panel whenever the screen
# has room, moving both panels together first where they leave none but the
# screen holds them and the pets clear of them; else where the pets cover the
# least of them, apart from each other (tools/pair-place.mjs decides from the
# screen and the panels alone, so a copy started again gets its pet back where
# it was). A pet is moved once it is shown: the program places its pet before
# it shows it and never again, so the move stands (until the user drags the
# pet).
place_pets() {
  local a=${copy[qa-a]:-} b=${copy[qa-b]:-} screen_width screen_height
  [ -n "$a" ] && [ -n "$b" ] || return 0
  local -a panel_a panel_b pet_a pet_b to # id x y width height; x y for each of the four
  read -r -a panel_a < <(placed "$a" Lumoth 30) || return 0
  read -r -a panel_b < <(placed "$b" Lumoth 30) || return 0
  read -r -a pet_a < <(placed "$a" 桌宠 30) || return 0
  read -r -a pet_b < <(placed "$b" 桌宠 30) || return 0
  read -r screen_width screen_height < <(xdotool getdisplaygeometry) || return 0
  read -r -a to < <(node tools/pair-place.mjs pets "$screen_width" "$screen_height" \
    "${panel_a[@]:1}" "${panel_b[@]:1}" "${pet_a[@]:3}" "${pet_b[@]:3}") || return 0
  # A window gone meanwhile (its copy quit) does not end the recipe.
  local i=0 window
  for window in panel_a panel_b pet_a pet_b; do
    local -n w=$window
    ((to[i] == w[1] && to[i + 1] == w[2])) || xdotool windowmove "${w[0]}" "${to[i]}" "${to[i + 1]}" || true
    i=$((i + 2))
  done
}

start_copy() {
  local profile=$1 other pet
  XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$data" XDG_CACHE_HOME="$cache" "$build/lumoth" --profile "$profile" &
  copy[$profile]=$!
  # qa-a's panel stands left of qa-b's, so a copy started again takes back its
  # own side.
  local side=right
  if [ "$profile" = qa-a ]; then side=left; fi
  for other in "${!copy[@]}"; do
    [ "$other" = "$profile" ] && continue
    move_beside "${copy[$profile]}" "${copy[$other]}" "$side"
  done
  place_pets
  # Where no window manager keeps the pets above, the panel just moved would
  # hide the other copy's pet.
  for other in "${!copy[@]}"; do
    if pet=$(window_of "${copy[$other]}" 桌宠 2) && [ -n "$pet" ]; then xdotool windowraise "$pet" || true; fi
  done
}

start_copy qa-a
relay_said "user-1 connected" 1 || echo "qa-a has not reached the relay; starting qa-b all the same"
start_copy qa-b

cat <<EOF
Two copies on the test relay at http://127.0.0.1:$port: qa-a (用户1) and qa-b (用户2),
qa-b's panel beside qa-a's and both pets off the panels where the screen has room.
Pair them in the panels.
A copy that quits leaves the relay and the other copy running; type its name
(qa-a or qa-b) and Enter to start it again. Ctrl+C ends all three.
EOF

# Without a terminal to read from, the script only waits for Ctrl+C.
input=true
while kill -0 "$relay" 2>/dev/null; do
  for profile in "${!copy[@]}"; do
    if ! kill -0 "${copy[$profile]}" 2>/dev/null; then
      wait "${copy[$profile]}" || true
      unset "copy[$profile]"
      echo "$profile has ended; the relay and the other copy keep running. Type $profile and Enter to start it again."
    fi
  done
  if ! $input; then
    sleep 1
    continue
  fi
  line=""
  if read -r -t 1 line; then
    line="${line//[[:space:]]/}"
    case "$line" in
    qa-a | qa-b)
      if [ -n "${copy[$line]:-}" ]; then
        echo "$line is running."
      else
        start_copy "$line"
        echo "$line started again."
      fi
      ;;
    "") ;;
    *) echo "Type qa-a or qa-b to start that copy again; Ctrl+C ends all." ;;
    esac
  elif (($? <= 128)); then
    input=false
  fi
done
echo "The test relay has ended."
exit 1
