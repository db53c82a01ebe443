#!/usr/bin/env bash
# A single-node Slurm on this machine, for the cluster tests of talverin.
#
#   bash scripts/slurm-cluster.sh start   # munged (when none runs), slurmctld, slurmd
#   bash scripts/slurm-cluster.sh stop    # stops what start started, by pid file
#   bash scripts/slurm-cluster.sh env     # prints the export line for the client tools
#
# Needs the Debian packages slurmctld slurmd slurm-client munge and root. Config,
# state and logs live in TALVE_SLURM_DIR (default /tmp/talverin-slurm); the
# client tools find the config through SLURM_CONF=$TALVE_SLURM_DIR/slurm.conf.
set -euo pipefail

dir=${TALVE_SLURM_DIR:-/tmp/talverin-slurm}
conf=$dir/slurm.conf
host=$(hostname -s 2>/dev/null || uname -n | cut -d. -f1)

die() {
  echo "slurm-cluster: $*" >&2
  exit 1
}

# Sends SIGTERM to the process of a pid file and waits up to 10 s for it to go.
stop_by_pidfile() {
  local name=$1 file=$2 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file" 2>/dev/null || true)
  if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "slurm-cluster: $name ($pid) did not stop in 10 s; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$file"
}

start_munge() {
  if [ -S /run/munge/munge.socket.2 ] && munge -n </dev/null >/dev/null 2>&1; then
    return 0  # a munged already answers; not ours to stop later
  fi
  mkdir -p /run/munge /var/log/munge /var/lib/munge
  chown munge:munge /run/munge /var/log/munge /var/lib/munge
  chmod 0755 /run/munge
  if [ ! -s /etc/munge/munge.key ]; then
    mkdir -p /etc/munge
    if command -v mungekey >/dev/null 2>&1; then
      mungekey --create --keyfile=/etc/munge/munge.key
    else
      dd if=/dev/urandom bs=1 count=1024 of=/etc/munge/munge.key status=none
    fi
    chown munge:munge /etc/munge/munge.key
    chmod 0400 /etc/munge/munge.key
  fi
  runuser -u munge -- munged --pid-file=/run/munge/munged.pid ||
    die "munged did not start (see /var/log/munge/munged.log)"
  cp /run/munge/munged.pid "$dir/munged.pid"
  for _ in $(seq 50); do
    munge -n </dev/null >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  die "munged does not answer after 5 s (see /var/log/munge/munged.log)"
}

write_conf() {
  cat >"$conf" <<EOF
# Single-node test cluster written by scripts/slurm-cluster.sh
ClusterName=talvetest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
MinJobAge=4
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

start() {
  [ "$(id -u)" -eq 0 ] || die "start needs root (slurmd runs the tasks as their users)"
  for program in munged slurmctld slurmd sbatch sinfo; do
    command -v "$program" >/dev/null 2>&1 ||
      die "$program not found; install the Debian packages slurmctld slurmd slurm-client munge"
  done
  stop_daemons  # a cluster left from an earlier start
  rm -rf "$dir/state" "$dir/spool"
  mkdir -p "$dir/state" "$dir/spool"
  write_conf
  start_munge
  export SLURM_CONF=$conf
  slurmctld -i -f "$conf" || die "slurmctld did not start (see $dir/slurmctld.log)"
  slurmd -f "$conf" -N "$host" || die "slurmd did not start (see $dir/slurmd.log)"
  local state=""
  for _ in $(seq 300); do
    state=$(sinfo -h -n "$host" -o %t 2>/dev/null || true)
    if [ "$state" = idle ]; then
      echo "slurm-cluster: node $host idle; export SLURM_CONF=$conf"
      return 0
    fi
    sleep 0.1
  done
  echo "slurm-cluster: node $host not idle after 30 s (state: '${state:-no answer}')" >&2
  tail -n 20 "$dir/slurmctld.log" "$dir/slurmd.log" >&2 2>/dev/null || true
  stop_daemons
  exit 1
}

stop_daemons() {
  stop_by_pidfile slurmd "$dir/slurmd.pid"
  stop_by_pidfile slurmctld "$dir/slurmctld.pid"
  # Only the munged that start started (its pid kept here too).
  if [ -f "$dir/munged.pid" ]; then
    stop_by_pidfile munged "$dir/munged.pid"
    rm -f /run/munge/munged.pid
  fi
}

case "${1:-}" in
  start) start ;;
  stop)
    stop_daemons
    echo "slurm-cluster: stopped"
    ;;
  env) echo "export SLURM_CONF=$conf" ;;
  *)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
