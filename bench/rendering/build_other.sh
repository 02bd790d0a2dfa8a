#!/usr/bin/env bash
# Builds the shell as it would be with the other hardware-acceleration choice
# than config/settings.h makes, for the benchmarks that weigh one against
# the other:
#   bench/rendering/build_other.sh BUILD_DIR
# The sources are copied under BUILD_DIR/other-rendering/ with that one
# setting changed, and only the program is built there. Prints the other
# choice (on or off), then the program's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
folder=$build/other-rendering
settings=$root/config/settings.h

pattern='host::HardwareAcceleration::\(On\|Off\);'
chosen=$(tr -d '\n' < "$settings" | grep -o "hardware_acceleration = *$pattern" | grep -o 'On;\|Off;')
case $chosen in
    On\;) chosen=On other=Off ;;
    Off\;) chosen=Off other=On ;;
    *) echo "config/settings.h names no hardware_acceleration" >&2; exit 1 ;;
esac

rm -rf "$folder/source"
mkdir -p "$folder/source"
# The copies keep their times, so that only what changed is built again.
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./captures \
    --exclude=./config/settings.h -cf - . | tar -C "$folder/source" -xf -
sed "s/host::HardwareAcceleration::$chosen;/host::HardwareAcceleration::$other;/" \
    "$settings" > "$folder/source/config/settings.h"
touch -r "$settings" "$folder/source/config/settings.h"

cmake -S "$folder/source" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$folder/build" --target coquille >/dev/null
echo "${other,,}"
echo "$folder/build/app/coquille"
