#!/bin/bash
# The README's Slurm job array, its script unchanged, on a Slurm of one node started here:
# munged, slurmctld and slurmd with a configuration of their own in a temporary folder,
# on loopback ports, all ended at the end.
#   slurm.sh TOOL_DIR README DATA
set -u
export TOOL_DIR=$1 README=$2 DATA=$3
. "$(dirname "$0")/common.sh"
for d in munged slurmctld slurmd; do
    [ -x "/usr/sbin/$d" ] || skip "$d is not installed (slurm-wlm, munge)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd runs jobs as their users only when started as root"

WORK=$(mktemp -d /tmp/tessaloom-slurm.XXXXXX)
chmod 755 "$WORK"
PIDS=()
cleanup() {
    local p
    for p in "${PIDS[@]}"; do
        kill "$p" 2> /dev/null
    done
    for p in "${PIDS[@]}"; do
        wait "$p" 2> /dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

own_home "$WORK"
export PATH="$TOOL_DIR:$PATH"
S="$WORK/slurm"
mkdir -p "$S/state" "$S/spool" "$S/munge" "$WORK/run"
mungekey -c -k "$S/munge/munge.key" 2> /dev/null || dd if=/dev/urandom of="$S/munge/munge.key" bs=1024 count=1 2> /dev/null
chmod 700 "$S/munge"
chmod 400 "$S/munge/munge.key"
/usr/sbin/munged -F -f --key-file="$S/munge/munge.key" --socket="$S/munge/munge.socket" \
    --pid-file="$S/munge/munged.pid" --log-file="$S/munge/munged.log" \
    --seed-file="$S/munge/munged.seed" 2> "$S/munge/munged.err" &
PIDS+=($!)

HOST=$(hostname -s)
USER_NAME=$(id -un)
CTLD_PORT=$(free_port)
SLURMD_PORT=$(free_port)
export SLURM_CONF="$S/slurm.conf"
cat > "$SLURM_CONF" <<EOS
ClusterName=tessaloom-test
SlurmctldHost=$HOST(127.0.0.1)
SlurmctldPort=$CTLD_PORT
SlurmdPort=$SLURMD_PORT
SlurmUser=$USER_NAME
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$S/munge/munge.socket
StateSaveLocation=$S/state
SlurmdSpoolDir=$S/spool/%n
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/slurmctld.log
SlurmdLogFile=$S/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=30
MaxArraySize=100
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
MinJobAge=600
NodeName=$HOST NodeAddr=127.0.0.1 CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=$HOST Default=YES MaxTime=10 State=UP OverSubscribe=NO
EOS
/usr/sbin/slurmctld -D -i -f "$SLURM_CONF" 2> "$S/slurmctld.err" &
PIDS+=($!)
/usr/sbin/slurmd -D -f "$SLURM_CONF" -N "$HOST" 2> "$S/slurmd.err" &
PIDS+=($!)
node_idle() { sinfo -h -o '%t' 2> /dev/null | grep -q '^idle'; }
wait_until node_idle ||
    fail "the node did not come up: $(sinfo 2>&1; tail -5 "$S/slurmctld.log" "$S/slurmd.log" "$S/slurmd.err")"

# Waits until no job of ours is left in the queue.
queue_empty() { [ -z "$(squeue -h -o %i 2> /dev/null)" ]; }
wait_queue() {
    wait_until queue_empty || fail "jobs still queued: $(squeue)"
}

cd "$WORK/run" || fail "no run folder"
make_list 3
one_run
start=$(date +%s)
readme_block "A Slurm job array" > shard.sh
grep -q 'SLURM_ARRAY_TASK_ID' shard.sh || fail "the README's script changed: $(cat shard.sh)"
readme_block "A Slurm job array" 2 > merge.sh
# As the README submits it.
sed -n 's/.*`\(sbatch --array=1-8 shard.sh 8\)`.*/\1/p' "$README" | grep -q . ||
    fail "the README no longer submits with sbatch --array=1-8 shard.sh 8"
sbatch --array=1-8 shard.sh 8 > /dev/null || fail "sbatch failed"
wait_queue
status=0
bash merge.sh 2> merge.err || status=$?
expect_one_run "the Slurm job array" "$status" merge.err
[ "$(cat shard-*.log | grep -c 'gone.ods')" -eq 1 ] || fail "the failed file is not in one shard's log"
echo "ok: 8 array tasks in $(($(date +%s) - start)) s"
# Tasks whose node was lost: run again as the README says, its lines as written.
finder() { readme_block "Running a shard again replaces its output" | sh; }
readme_block "To run again the shards the merge names (lost" > again.sh
grep -q 'sbatch --array="$again" shard.sh 8' again.sh || fail "the README's re-run changed: $(cat again.sh)"
mkdir lost && mv shard-5.jsonl shard-6.jsonl shard-8.jsonl lost/
expect_refused "lost array tasks" "shards 5-6 of 8 are missing" shard-*.jsonl
[ "$(finder)" = "5-6,8" ] || fail "the README's finding of the tasks to run again gave '$(finder)'"
bash again.sh > /dev/null 2> again.err || fail "the README's re-run failed: $(cat again.err)"
wait_queue
status=0
bash merge.sh 2> merge.err || status=$?
expect_one_run "the lost array tasks run again" "$status" merge.err
# A task's output given twice.
mkdir old && cp shard-5.jsonl old/
expect_refused "an array task twice" "shard 5/8 is given more than once, in identical copies" shard-*.jsonl old/shard-5.jsonl

# One array task cancelled mid-run (a pre-empted job): SIGTERM leaves its output without
# its last record, and the merge says so.
# Position 12, read by task 2 of 2 last: it is cancelled while LibreOffice loads it. On a
# busy machine Slurm may deliver the cancel only after the load: then again, with a bigger
# workbook.
cancelled=""
for rows in 100000 400000 1200000; do
    make_list 3
    printf '%s\0' "$PWD/sheets/small-1.ods" >> files.lst
    big_sheet sheets/big.fods "$rows"
    printf '%s\0' "$PWD/sheets/big.fods" >> files.lst
    rm -f shard-*.jsonl shard-*.log
    job=$(sbatch --parsable --array=1-2 shard.sh 2) || fail "sbatch failed"
    wait_until grep -qs '"address"' shard-2.jsonl || fail "task 2 wrote nothing: $(cat shard-2.log)"
    scancel "${job}_2"
    wait_queue
    if ! grep -q '"complete"' shard-2.jsonl; then
        cancelled=$rows
        break
    fi
    echo "note: the task with $rows rows ended before its cancel came; again, bigger"
done
[ -n "$cancelled" ] || fail "every cancelled task ran to its end before scancel"
one_run
expect_refused "a task ended by scancel" "shard 2/2 in shard-2.jsonl is incomplete" shard-*.jsonl
status=0
tessaloom-extract --merge --partial --format csv shard-*.jsonl > partial.csv 2> /dev/null || status=$?
[ "$status" -eq 5 ] || fail "--partial exit status $status"
grep -q '@' partial.csv || fail "--partial printed nothing"
# Run again as the README says: only the index the merge names, into the same file.
again=$(finder)
[ "$again" = 2 ] || fail "the README's finding of the shards to run again gave '$again'"
sbatch --array="$again" shard.sh 2 > /dev/null || fail "sbatch of the task again failed"
wait_queue
status=0
bash merge.sh 2> merge.err || status=$?
expect_one_run "the cancelled task run again" "$status" merge.err
echo "ok: Slurm in $(($(date +%s) - start)) s"
