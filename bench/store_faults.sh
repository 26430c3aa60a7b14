#!/bin/sh
# The schedule under killed programs and failing writes: vestomark-cli is killed (SIGKILL) at every
# write-type system call of each kind of edit, and each such call is failed with ENOSPC and with
# EIO (strace's fault injection). After each run the schedule is read once more by the program and
# must pass SQLite's integrity check, hold the edit whole or not at all, and, where the edit did
# not land, hold the content it had before. Nothing that SQLite would apply may be left beside it:
# no write-ahead log, no hot journal. A program killed before its journal's header was synced
# leaves that journal empty or with a zeroed header, which SQLite never plays back (and the next change
# replaces); such runs are counted apart.
#
#   bench/store_faults.sh [BUILD_BIN_DIR]      (needs strace and the sqlcipher shell)
#
# Prints one line per edit and fault, then the totals; exits 1 when any run broke the schedule.
set -eu

bin=${1:-build/bin}
cli="$bin/vestomark-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
calls=write,pwrite64,fsync,fdatasync,unlink,rename,ftruncate

"$bin/vestomark-initdb" "$work/base.mdb" >/dev/null
for t in 08:00:00 09:00:00 10:00:00; do
    "$cli" --db "$work/base.mdb" add MON --time "$t" --media CD >/dev/null
done
"$cli" --db "$work/base.mdb" export "$work/week.json"
sed 's/"08:00:00"/"07:30:00"/' "$work/week.json" >"$work/other-week.json"

integrity() {
    printf "PRAGMA key = '736';\nPRAGMA integrity_check;\n" | sqlcipher "$1" 2>&1 | tail -n 1
}

# The edit's arguments, by name.
edit_args() {
    case $1 in
    add) echo "add TUE --time 11:00:00 --media MP3" ;;
    modify) echo "modify MON 2 --time 09:30:00" ;;
    delete) echo "delete MON 1 3" ;;
    copy) echo "copy MON WED THU" ;;
    import) echo "import $work/other-week.json" ;;
    esac
}

runs=0
broken=0
cold=0
landed=0
kept=0
for edit in add modify delete copy import; do
    # What the edit leaves when it runs through, and how often it makes each call.
    cp "$work/base.mdb" "$work/ref.mdb"
    # shellcheck disable=SC2046
    strace -f -qq -o "$work/trace" -e trace=$calls "$cli" --db "$work/ref.mdb" $(edit_args $edit) >/dev/null 2>&1
    "$cli" --db "$work/ref.mdb" export "$work/after.json"
    for fault in signal=KILL error=ENOSPC error=EIO; do
        fault_runs=0
        fault_broken=0
        for call in $(echo $calls | tr , ' '); do
            n=$(grep -c "^[0-9]* *$call(" "$work/trace" || true)
            i=1
            while [ "$i" -le "$n" ]; do
                cp "$work/base.mdb" "$work/s.mdb"
                before=$(sha256sum "$work/s.mdb" | cut -d' ' -f1)
                code=0
                # shellcheck disable=SC2046
                strace -f -qq -o /dev/null -e trace=$call -e inject=$call:$fault:when=$i \
                    "$cli" --db "$work/s.mdb" $(edit_args $edit) >/dev/null 2>&1 || code=$?
                bytes_kept=$([ "$(sha256sum "$work/s.mdb" | cut -d' ' -f1)" = "$before" ] && echo 1 || echo 0)
                ok=1
                # The next program to read it rolls back what a killed one left.
                "$cli" --db "$work/s.mdb" export "$work/now.json" 2>/dev/null || ok=0
                [ "$(integrity "$work/s.mdb")" = ok ] || ok=0
                for log in -wal -shm; do
                    [ ! -e "$work/s.mdb$log" ] || ok=0
                done
                if [ -e "$work/s.mdb-journal" ]; then
                    header=$(head -c 8 "$work/s.mdb-journal" | od -An -tx1 | tr -d ' \n')
                    if [ -z "$header" ] || [ "$header" = 0000000000000000 ]; then
                        cold=$((cold + 1))
                    else
                        ok=0
                    fi
                fi
                # A failed write must say so; a program that reported success must have stored it.
                if cmp -s "$work/now.json" "$work/after.json"; then
                    landed=$((landed + 1))
                elif cmp -s "$work/now.json" "$work/week.json"; then
                    kept=$((kept + 1))
                    [ "$code" != 0 ] || ok=0
                    [ "$bytes_kept" = 1 ] || echo "  $edit $fault at $call #$i: content kept, bytes rewritten"
                else
                    ok=0
                fi
                [ "$ok" = 1 ] || {
                    echo "  BROKEN: $edit $fault at $call #$i"
                    fault_broken=$((fault_broken + 1))
                }
                fault_runs=$((fault_runs + 1))
                i=$((i + 1))
            done
        done
        echo "$edit ${fault#*=}: $fault_runs runs, $fault_broken broken"
        runs=$((runs + fault_runs))
        broken=$((broken + fault_broken))
    done
done
echo "total: $runs runs, $broken broken; the edit landed whole in $landed, was absent in $kept;" \
    "$cold left an empty journal or one with a zeroed header"
[ "$broken" = 0 ]
