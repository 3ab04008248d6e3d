# shellcheck shell=bash
# An OpenSSH server of its own on 127.0.0.1, for the runs of GNU parallel over
# ssh in the tests and benchmarks. Sourced by bash; everything lives in one
# private folder: the host key, the client key made for the run, the server's
# configuration and log, and an ssh configuration that names the server as two
# hosts, qem-host-1 and qem-host-2. Nothing of the machine's own ssh setup or
# of ~/.ssh is read or written; logins get that folder as HOME.
#
#   qem_ssh_start DIR   start the server (DIR: an empty private folder);
#                       returns 77 with a message on standard error when no
#                       server can run here
#   qem_ssh_stop        stop it (safe to call twice; also at exit)
#   QEM_SSH_CONFIG      the client configuration: ssh -F "$QEM_SSH_CONFIG"
#   QEM_SSH_HOSTS       "qem-host-1 qem-host-2"

QEM_SSH_HOSTS="qem-host-1 qem-host-2"
qem_ssh_pid=

qem_ssh_stop() {
  if [ -n "$qem_ssh_pid" ]; then
    kill "$qem_ssh_pid" 2>/dev/null || true
    wait "$qem_ssh_pid" 2>/dev/null || true
    qem_ssh_pid=
  fi
}

qem_ssh_start() {
  local dir=$1 sshd=/usr/sbin/sshd
  if [ ! -x "$sshd" ] || ! command -v ssh >/dev/null || ! command -v ssh-keygen >/dev/null; then
    echo "no OpenSSH server or client here (packages openssh-server, openssh-client)" >&2
    return 77
  fi
  local user shell
  user=$(id -un)
  shell=$(getent passwd "$user" | cut -d: -f7)
  case $shell in
    */nologin | */false | '')
      echo "the login shell of $user ($shell) runs no commands over ssh" >&2
      return 77
      ;;
  esac
  # As root the server separates privileges into /run/sshd; where the machine
  # has none, a mount namespace of its own lends it an empty /run.
  local launch=()
  if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
    if ! unshare --mount true 2>/dev/null; then
      echo "as root sshd needs /run/sshd, and no mount namespace can lend one" >&2
      return 77
    fi
    launch=(unshare --mount sh -c 'mount -t tmpfs -o mode=755 qem-sshd /run && mkdir -m 755 /run/sshd && exec "$@"' sh)
  fi
  mkdir -m 700 "$dir/home"
  ssh-keygen -q -t ed25519 -N '' -C qem-host -f "$dir/host_key" || return 1
  ssh-keygen -q -t ed25519 -N '' -C qem-client -f "$dir/client_key" || return 1
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  local port
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile none
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AllowUsers $user
PermitUserEnvironment no
SetEnv HOME=$dir/home
MaxStartups 64:30:128
MaxSessions 64
LogLevel VERBOSE
Subsystem sftp internal-sftp
CONFIG
    : >"$dir/sshd.log"
    # The server ends with the shell that started it, however that ends.
    "${launch[@]}" setpriv --pdeathsig TERM "$sshd" -D -e -f "$dir/sshd_config" \
      2>>"$dir/sshd.log" &
    qem_ssh_pid=$!
    for _ in $(seq 1 100); do
      grep -q 'Server listening' "$dir/sshd.log" && break
      kill -0 "$qem_ssh_pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q 'Server listening' "$dir/sshd.log"; then
      break
    fi
    qem_ssh_stop
    grep -q 'Address already in use' "$dir/sshd.log" || break
  done
  if [ -z "$qem_ssh_pid" ]; then
    echo "sshd did not start: $(tail -n 3 "$dir/sshd.log")" >&2
    return 77
  fi
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
  QEM_SSH_CONFIG=$dir/ssh_config
  {
    local host
    for host in $QEM_SSH_HOSTS; do
      cat <<CONFIG
Host $host
  HostName 127.0.0.1
  Port $port
  User $user
  HostKeyAlias [127.0.0.1]:$port
CONFIG
    done
    cat <<CONFIG
Host *
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  PasswordAuthentication no
  ControlMaster no
  ControlPath none
  LogLevel ERROR
CONFIG
  } >"$QEM_SSH_CONFIG"
  if ! ssh -F "$QEM_SSH_CONFIG" qem-host-1 true 2>>"$dir/ssh.log"; then
    echo "no login through the server: $(tail -n 3 "$dir/ssh.log" "$dir/sshd.log")" >&2
    qem_ssh_stop
    return 77
  fi
}
