# Shared by the three Norvane diagnostic scripts: settings, time-bounded calls, tool choice,
# HTML escaping, report writing and the handling of a terminate request.
#
# Sourced, never run. The caller has already reset the shell (emulate -R zsh).

zmodload zsh/datetime zsh/zselect zsh/net/tcp zsh/parameter zsh/system zsh/mathfunc zsh/mapfile || {
    print -r -- "This zsh lacks the modules the diagnostics need (datetime, zselect, net/tcp, system, mathfunc, mapfile)." >&2
    exit 1
}
zmodload -F zsh/files b:zf_mkdir b:zf_mv b:zf_rm b:zf_chmod b:zf_ln || exit 1
zmodload -F zsh/stat b:zstat || exit 1
# typeset_silent: a `local` that names a variable again (in a loop) must not print its value.
setopt extended_glob no_nomatch typeset_silent
export LC_ALL=C
# The report is what matters: a reader that went away (closed pipe or terminal) must not stop
# the run, so console writes may fail and are let go.
trap '' PIPE

# Console lines. A failed write is let go: the run goes on and still writes its report.
nv_progress() { print -r -- "$*" 2>/dev/null }
nv_complain() { print -r -- "$*" >&2 2>/dev/null }

# ---------------------------------------------------------------------------------------------
# Settings. Every endpoint and bound can be overridden from the environment; the defaults live
# here and nowhere else.

: ${NORVANE_FRONTEND_HOST:=connect.norvane.com}
: ${NORVANE_FRONTEND_PORT:=443}
# The other endpoints Connector Reachability checks; set it empty to check the front end only.
: ${NORVANE_ENDPOINTS="api.norvane.com:443 auth.norvane.com:443"}
: ${NORVANE_DNS_RESOLVERS:="1.1.1.1 8.8.8.8"}
: ${NORVANE_CONNECTOR_PROCESS:=Norvane Mac Connector}
: ${NORVANE_RDP_CLIENT_PROCESS:=Windows App}
: ${NORVANE_CA_FILE:=}
: ${NORVANE_FRONTEND_PROBE:=tcp}
: ${NORVANE_RELAY_PROBE:=tcp}
# Where the relay seen last is kept; empty = the user's cache folder.
: ${NORVANE_STATE_DIR:=}
# Test-only: run the Network Monitor for this many seconds instead of its minutes.
: ${NORVANE_MONITOR_TEST_SECONDS:=}

# A number setting: its default when unset, the nearest bound when outside them, and the default
# (with a note) when it is not a number at all.
nv_number_setting() {  # NAME DEFAULT MIN MAX
    local name=$1 v=${(P)1}
    if [[ -z $v ]]; then
        v=$2
    elif [[ $v != [0-9]##(.[0-9]##|) ]]; then
        nv_progress "Ignoring $name=\"$v\": not a number; using $2."
        v=$2
    elif (( v < $3 )); then v=$3
    elif (( v > $4 )); then v=$4
    fi
    typeset -g "$name=$v"
}
nv_number_setting NORVANE_CERT_WARN_DAYS 30 0 3650
nv_number_setting NORVANE_GATEWAY_TCP_PORT 80 1 65535
# Above the system resolver's own retry after 5 s, so that one lost DNS packet is not a failure.
nv_number_setting NORVANE_DNS_TIMEOUT 6 0.5 30
nv_number_setting NORVANE_TCP_TIMEOUT 4 0.5 30
nv_number_setting NORVANE_TLS_TIMEOUT 8 1 30
nv_number_setting NORVANE_TRACE_MAX_HOPS 30 1 64
# The bounds hold whatever the settings say: Connector Reachability ends within 60 s and Trace
# Route within 3 minutes even with every endpoint unreachable.
nv_number_setting NORVANE_REACH_BUDGET 50 5 55
nv_number_setting NORVANE_TRACE_BUDGET 170 10 175

typeset -g NV_VERSION=1.0

# ---------------------------------------------------------------------------------------------
# Values from the environment, the system or the network are checked before they reach a
# command line, so that none of them can turn into an option or a different target.

nv_is_ipv4() { [[ $1 == <0-255>.<0-255>.<0-255>.<0-255> ]] }
nv_is_ipv6() { [[ $1 == *:* && $1 == [0-9A-Fa-f:.]## && ${#1} -le 45 ]] }
nv_is_ip() { nv_is_ipv4 $1 || nv_is_ipv6 $1 }
nv_is_hostname() {
    [[ ${#1} -le 253 && $1 == [A-Za-z0-9]([A-Za-z0-9_.-]#) && $1 != *..* ]]
}
nv_is_host() { nv_is_ip $1 || nv_is_hostname $1 }
nv_is_port() { [[ $1 == <1-65535> ]] }

# "host:port", "host" (port 443) or "[v6]:port" -> reply=(host port); fails on anything else.
nv_split_endpoint() {
    local given=$1 host port=443
    if [[ $given == \[*\]:* ]]; then
        host=${${given%%\]:*}#\[}; port=${given##*\]:}
    elif [[ $given == *:*:* ]]; then
        host=$given
    elif [[ $given == *:* ]]; then
        host=${given%:*}; port=${given##*:}
    else
        host=$given
    fi
    nv_is_host $host && nv_is_port $port || return 1
    reply=($host $port)
}

# Expanded lower-case IPv6 text, so that equal addresses compare equal.
nv_ipv6_expand() {
    local a=${1:l} head tail
    local -a h t groups
    if [[ $a == *::* ]]; then
        head=${a%%::*}; tail=${a#*::}
        h=(${(s.:.)head}); t=(${(s.:.)tail})
        groups=($h)
        repeat $(( 8 - $#h - $#t )) groups+=(0)
        groups+=($t)
    else
        groups=(${(s.:.)a})
    fi
    local g out=()
    for g in $groups; do out+=(${(l:4::0:)g}); done
    REPLY=${(j.:.)out}
}

# ---------------------------------------------------------------------------------------------
# Tool choice. macOS is recognised by its configuration tool; everything else is handled the
# Linux way.

nv_have() { (( $+commands[$1] )) }

typeset -g NV_OS=linux
nv_have scutil && NV_OS=macos
typeset -gi NV_HAVE_TIMEOUT=0
nv_have timeout && NV_HAVE_TIMEOUT=1

# ---------------------------------------------------------------------------------------------
# Time-bounded calls. Every external program runs in the background under a bound and the shell
# waits for it, because only a waiting shell reacts to a terminate request at once.
#   nv_start SECS OUT cmd...   starts cmd (a program or a shell function), output to OUT;
#                              REPLY = its id. Returns 125 when the run's time budget is spent.
#   nv_wait ID                 waits; NV_RC = status (124 when cut off), NV_MS = milliseconds.
#   nv_run SECS OUT cmd...     both in one.

typeset -ga NV_PIDS
typeset -gA NV_JOB_WD NV_JOB_T0 NV_JOB_SECS
typeset -gF NV_DEADLINE=0
typeset -gi NV_RC=0
typeset -gF NV_MS=0

nv_start() {
    local -F secs=$1
    local out=$2
    shift 2
    if (( NV_DEADLINE > 0 )); then
        local -F left=$(( NV_DEADLINE - EPOCHREALTIME ))
        (( left < secs )) && secs=$left
        (( secs < 0.3 )) && return 125
    fi
    local pid wd=
    if (( $+functions[$1] )); then
        {
            NV_PIDS=(); NV_JOB_WD=(); NV_DEADLINE=0
            # A stop sent to the whole group (Ctrl+C, hang-up) reaches this job too: it ends
            # what it started before it goes.
            trap 'nv_kill_all; exit 143' TERM INT HUP
            trap - EXIT
            "$@"
        } >$out 2>&1 </dev/null &
        pid=$!
    elif (( NV_HAVE_TIMEOUT )); then
        timeout -k 1 $secs "$@" >$out 2>&1 </dev/null &
        pid=$!
    else
        "$@" >$out 2>&1 </dev/null &
        pid=$!
    fi
    if (( $+functions[$1] || ! NV_HAVE_TIMEOUT )); then
        # Builtins only: killing the watchdog leaves nothing behind.
        (
            trap - TERM INT HUP EXIT
            zselect -t $(( int(secs * 100) ))
            kill -TERM $pid 2>/dev/null
            zselect -t 100
            kill -KILL $pid 2>/dev/null
        ) >/dev/null 2>&1 </dev/null &
        wd=$!
        NV_JOB_WD[$pid]=$wd
    fi
    NV_PIDS+=($pid)
    NV_JOB_T0[$pid]=$EPOCHREALTIME
    NV_JOB_SECS[$pid]=$secs
    REPLY=$pid
}

nv_wait() {
    local pid=$1
    wait $pid 2>/dev/null
    NV_RC=$?
    local -F secs=${NV_JOB_SECS[$pid]:-0} t0=${NV_JOB_T0[$pid]:-$EPOCHREALTIME}
    NV_MS=$(( (EPOCHREALTIME - t0) * 1000 ))
    if [[ -n ${NV_JOB_WD[$pid]} ]]; then
        kill -TERM ${NV_JOB_WD[$pid]} 2>/dev/null
        wait ${NV_JOB_WD[$pid]} 2>/dev/null
        (( NV_RC > 128 && NV_MS >= secs * 1000 - 50 )) && NV_RC=124
    fi
    (( NV_RC == 137 && NV_MS >= secs * 1000 - 50 )) && NV_RC=124
    unset "NV_JOB_WD[$pid]" "NV_JOB_T0[$pid]" "NV_JOB_SECS[$pid]"
    NV_PIDS=(${NV_PIDS:#$pid})
    return NV_RC
}

nv_run() {
    nv_start "$@" || { NV_RC=125; NV_MS=0; return 125 }
    nv_wait $REPLY
}

# Stops everything this shell started: TERM first, KILL for what is still there shortly after.
nv_kill_all() {
    local -a all=($NV_PIDS ${(v)NV_JOB_WD})
    (( $#all )) || return 0
    local p
    for p in $all; do kill -TERM $p 2>/dev/null; done
    local -i i
    for (( i = 0; i < 10; i++ )); do
        local alive=0
        for p in $all; do kill -0 $p 2>/dev/null && alive=1; done
        (( alive )) || break
        zselect -t 5
    done
    for p in $all; do kill -KILL $p 2>/dev/null; done
    for p in $all; do wait $p 2>/dev/null; done
    NV_PIDS=(); NV_JOB_WD=()
}

# Words for a status from nv_wait.
nv_rc_text() {
    case $1 in
        124) REPLY="timed out" ;;
        125) REPLY="not run (time budget used up)" ;;
        127) REPLY="tool missing" ;;
        *) REPLY="failed (status $1)" ;;
    esac
}

# A fresh temporary file name, distinct across the shell's background subshells.
typeset -gi NV_SEQ=0
nv_tmpname() { REPLY=$NV_TMP/$1.$sysparams[pid].$(( ++NV_SEQ )) }

# Reads a file into REPLY without a subshell.
nv_slurp() { REPLY=; [[ -r $1 ]] && REPLY=$(<$1) }

# ---------------------------------------------------------------------------------------------
# Console.
nv_clock() { strftime -s REPLY '%H:%M:%S' ${1:-$EPOCHSECONDS} }

nv_hms() {  # seconds -> h:mm:ss or m:ss
    local -i s=$1
    if (( s >= 3600 )); then
        REPLY=$(( s / 3600 )):${(l:2::0:)$(( s % 3600 / 60 ))}:${(l:2::0:)$(( s % 60 ))}
    else
        REPLY=$(( s / 60 )):${(l:2::0:)$(( s % 60 ))}
    fi
}

nv_ms_text() {  # microseconds -> "152 ms", "12.3 ms", "< 0.1 ms": no more digits than ping gives
    local -F ms=$(( $1 / 1000.0 ))
    if (( ms < 0.05 )); then REPLY="< 0.1 ms"
    elif (( ms >= 99.95 )); then printf -v REPLY '%.0f ms' $ms
    else printf -v REPLY '%.1f ms' $ms; fi
}

# ---------------------------------------------------------------------------------------------
# System facts.

nv_os_description() {
    if [[ $NV_OS == macos ]]; then
        local f
        nv_tmpname swvers; f=$REPLY
        if nv_run 3 $f sw_vers; then
            local name= ver= build= line
            for line in ${(f)"$(<$f)"}; do
                case $line in
                    ProductName:*) name=${${line#*:}//[[:space:]]/} ;;
                    ProductVersion:*) ver=${${line#*:}//[[:space:]]/} ;;
                    BuildVersion:*) build=${${line#*:}//[[:space:]]/} ;;
                esac
            done
            REPLY="${name:-macOS} $ver${build:+ ($build)}"
        else
            REPLY="macOS (version unknown)"
        fi
    else
        local line pretty=
        if [[ -r /etc/os-release ]]; then
            for line in ${(f)"$(</etc/os-release)"}; do
                [[ $line == PRETTY_NAME=* ]] && pretty=${${${line#PRETTY_NAME=}#\"}%\"}
            done
        fi
        REPLY=${pretty:-Linux}
    fi
}

# Default gateway: NV_GATEWAY (address or empty), NV_GATEWAY_IF, NV_GATEWAY_HOW.
nv_find_gateway() {
    typeset -g NV_GATEWAY= NV_GATEWAY_IF= NV_GATEWAY_HOW=
    local f line w
    nv_tmpname gw; f=$REPLY
    local -a words
    if [[ $NV_OS == macos ]]; then
        if nv_have route && nv_run 3 $f route -n get default; then
            NV_GATEWAY_HOW="route -n get default"
            for line in ${(f)"$(<$f)"}; do
                words=(${=line})
                case ${words[1]} in
                    gateway:) NV_GATEWAY=${words[2]} ;;
                    interface:) NV_GATEWAY_IF=${words[2]} ;;
                esac
            done
        elif nv_have netstat && nv_run 3 $f netstat -rn -f inet; then
            NV_GATEWAY_HOW="netstat -rn"
            for line in ${(f)"$(<$f)"}; do
                words=(${=line})
                [[ ${words[1]} == default ]] && { NV_GATEWAY=${words[2]}; NV_GATEWAY_IF=${words[4]}; break }
            done
        fi
    else
        if nv_have ip && nv_run 3 $f ip -4 route show default; then
            NV_GATEWAY_HOW="ip route"
            for line in ${(f)"$(<$f)"}; do
                words=(${=line})
                local -i i=0
                for (( i = 1; i < $#words; i++ )); do
                    [[ ${words[i]} == via ]] && NV_GATEWAY=${words[i+1]}
                    [[ ${words[i]} == dev ]] && NV_GATEWAY_IF=${words[i+1]}
                done
                [[ -n $NV_GATEWAY ]] && break
            done
        elif [[ -r /proc/net/route ]]; then
            NV_GATEWAY_HOW="/proc/net/route"
            for line in ${(f)"$(</proc/net/route)"}; do
                words=(${=line})
                if [[ ${words[2]} == 00000000 && ${words[3]} == [0-9A-Fa-f](#c8) && ${words[3]} != 00000000 ]]; then
                    local hex=${words[3]}
                    NV_GATEWAY=$(( 16#${hex[7,8]} )).$(( 16#${hex[5,6]} )).$(( 16#${hex[3,4]} )).$(( 16#${hex[1,2]} ))
                    NV_GATEWAY_IF=${words[1]}
                    break
                fi
            done
        fi
    fi
    nv_is_ip "$NV_GATEWAY" || NV_GATEWAY=
    [[ -n $NV_GATEWAY_HOW ]]
}

# Name lookup through the system resolver. NV_ADDRS = addresses (IPv4 first), NV_DNS_HOW,
# NV_DNS_ERR; NV_RC/NV_MS as for nv_run. Returns 0 when at least one address came back.
nv_resolve() {
    local name=$1
    local -F secs=${2:-$NORVANE_DNS_TIMEOUT}
    typeset -ga NV_ADDRS=()
    typeset -g NV_DNS_HOW= NV_DNS_ERR=
    local f line
    nv_tmpname dns; f=$REPLY
    local -a v4 v6 words
    if nv_is_ip $name; then
        NV_ADDRS=($name); NV_DNS_HOW="address given"; NV_RC=0; NV_MS=0
        return 0
    fi
    if [[ $NV_OS == macos ]] && nv_have dscacheutil; then
        NV_DNS_HOW="system resolver (dscacheutil)"
        nv_run $secs $f dscacheutil -q host -a name $name
        nv_slurp $f
        for line in ${(f)REPLY}; do
            words=(${=line})
            case ${words[1]} in
                ip_address:) v4+=(${words[2]}) ;;
                ipv6_address:) v6+=(${words[2]}) ;;
            esac
        done
    elif nv_have getent; then
        NV_DNS_HOW="system resolver (getent)"
        nv_run $secs $f getent ahosts $name
        nv_slurp $f
        for line in ${(f)REPLY}; do
            words=(${=line})
            if nv_is_ipv4 "${words[1]}"; then v4+=(${words[1]})
            elif nv_is_ipv6 "${words[1]}"; then v6+=(${words[1]}); fi
        done
    elif nv_have host; then
        NV_DNS_HOW="DNS query (host), not the system resolver"
        nv_run $secs $f host $name
        nv_slurp $f
        for line in ${(f)REPLY}; do
            words=(${=line})
            [[ $line == *" has address "* ]] && v4+=(${words[-1]})
            [[ $line == *" has IPv6 address "* ]] && v6+=(${words[-1]})
        done
    else
        NV_DNS_HOW="none"; NV_DNS_ERR="no resolver tool (dscacheutil, getent or host) installed"
        NV_RC=127
        return 1
    fi
    local a
    for a in ${(u)v4}; do nv_is_ipv4 $a && NV_ADDRS+=($a); done
    for a in ${(u)v6}; do nv_is_ipv6 $a && NV_ADDRS+=($a); done
    zf_rm -f $f
    if (( $#NV_ADDRS == 0 )); then
        if (( NV_RC == 124 || NV_RC == 125 )); then
            nv_rc_text $NV_RC; NV_DNS_ERR="lookup $REPLY"
        else
            NV_DNS_ERR="name did not resolve"
        fi
        return 1
    fi
    return 0
}

# Reverse name through the system resolver; REPLY = name or empty.
nv_reverse_name() {
    local ip=$1 f line name=
    nv_tmpname rev; f=$REPLY
    local -a words
    if [[ $NV_OS == macos ]] && nv_have dscacheutil; then
        nv_run 2 $f dscacheutil -q host -a ip_address $ip
        nv_slurp $f
        for line in ${(f)REPLY}; do
            words=(${=line})
            [[ ${words[1]} == name: ]] && { name=${words[2]}; break }
        done
    elif nv_have getent; then
        nv_run 2 $f getent hosts $ip
        nv_slurp $f
        words=(${=REPLY})
        name=${words[2]}
    elif nv_have host; then
        nv_run 2 $f host $ip
        nv_slurp $f
        for line in ${(f)REPLY}; do
            [[ $line == *"domain name pointer"* ]] && { name=${${line##* }%.}; break }
        done
    fi
    zf_rm -f $f
    nv_is_hostname "$name" || name=
    REPLY=$name
}

# The RDP client's process names: $NORVANE_RDP_CLIENT_PROCESS, separated by commas (the
# application passes the names of the client it tracks). reply = the names.
nv_client_names() {
    local n
    reply=()
    for n in "${(@s:,:)NORVANE_RDP_CLIENT_PROCESS}"; do
        n=${${n##[[:space:]]#}%%[[:space:]]#}
        [[ -n $n ]] && reply+=("$n")
    done
}

# Process list: NV_PROC_PIDS / NV_PROC_PATHS of processes whose name is one of the arguments.
# Returns 2 when the list could not be read, 3 when the run's time budget left no room to read
# it.
nv_find_process() {
    local -a wants=("$@")
    local want f line pid cmd
    nv_tmpname ps; f=$REPLY
    typeset -ga NV_PROC_PIDS=() NV_PROC_PATHS=()
    nv_have ps || return 2
    if [[ $NV_OS == macos ]]; then
        # The executable's whole path.
        nv_run 4 $f ps -A -o pid= -o comm=
    else
        # The name Linux keeps is cut to 15 characters: the command line has all of it.
        nv_run 4 $f ps -A -ww -o pid= -o args=
    fi
    (( NV_RC == 125 )) && return 3
    (( NV_RC == 0 )) || return 2
    for line in ${(f)"$(<$f)"}; do
        line=${line##[[:space:]]#}
        pid=${line%%[[:space:]]*}
        cmd=${line#*[[:space:]]}
        cmd=${cmd##[[:space:]]#}
        [[ $pid == <-> ]] || continue
        # The program itself or a path that ends in it, then its arguments, which are not
        # kept: they may hold anything.
        for want in $wants; do
            if [[ $cmd == ($want|*/$want) ]]; then
                NV_PROC_PIDS+=($pid); NV_PROC_PATHS+=("$cmd"); break
            elif [[ $NV_OS != macos && $cmd == (#b)(($want|*/$want))' '* ]]; then
                NV_PROC_PIDS+=($pid); NV_PROC_PATHS+=("$match[1]"); break
            fi
        done
    done
    zf_rm -f $f
    return 0
}

# Established TCP connections of the RDP client: NV_CONN_REMOTES = "address port" pairs.
# Returns 2 when no tool could tell, 3 when the time budget left no room to ask.
nv_rdp_connections() {
    local f line rest n
    local -a names by_name
    nv_client_names; names=("${reply[@]}")
    for n in $names; do by_name+=(-c "$n"); done
    nv_tmpname conn; f=$REPLY
    typeset -ga NV_CONN_REMOTES=()
    typeset -g NV_CONN_HOW=
    if [[ $NV_OS == macos ]] || ! nv_have ss; then
        nv_have lsof || return 2
        NV_CONN_HOW="lsof"
        # Several -c options are one set: a connection of any of the names.
        nv_run 5 $f lsof -nP -a $by_name -iTCP -sTCP:ESTABLISHED -Fn
        (( NV_RC == 125 )) && return 3
        (( NV_RC == 0 || NV_RC == 1 )) || return 2
        for line in ${(f)"$(<$f)"}; do
            [[ $line == n*'->'* ]] || continue
            rest=${line#*->}
            nv_split_endpoint $rest || continue
            NV_CONN_REMOTES+=("${reply[1]} ${reply[2]}")
        done
    else
        NV_CONN_HOW="ss"
        nv_run 5 $f ss -H -t -n -p state established || { (( NV_RC == 125 )) && return 3; return 2 }
        local -a words
        local ours
        for line in ${(f)"$(<$f)"}; do
            # ss shows the name Linux keeps, cut to 15 characters.
            ours=
            for n in $names; do
                [[ $line == *'(("'${n[1,15]}'",'* ]] && { ours=1; break }
            done
            [[ -n $ours ]] || continue
            words=(${=line})
            # Recv-Q Send-Q Local Peer Process
            rest=${words[4]}
            nv_split_endpoint $rest || continue
            NV_CONN_REMOTES+=("${reply[1]} ${reply[2]}")
        done
    fi
    NV_CONN_REMOTES=(${(u)NV_CONN_REMOTES})
    return 0
}

# The relay among the client's connections: not one of the service endpoints given as
# "address port" in $@, the RDP port first, public addresses before loopback ones.
# REPLY = "address port" or empty.
nv_pick_relay() {
    local -a known=("$@") pool=()
    local c
    for c in $NV_CONN_REMOTES; do
        (( ${known[(Ie)$c]} )) || pool+=("$c")
    done
    REPLY=
    for c in $pool; do [[ ${c##* } == 3389 ]] && { REPLY=$c; return }; done
    for c in $pool; do [[ ${c%% *} != (127.*|::1) ]] && { REPLY=$c; return }; done
    (( $#pool )) && REPLY=${pool[1]}
}

# The relay seen last, kept between runs so that Trace Route can find it without a session.
nv_state_dir() {
    if [[ -n $NORVANE_STATE_DIR ]]; then REPLY=$NORVANE_STATE_DIR
    elif [[ $NV_OS == macos ]]; then REPLY=$HOME/Library/Caches/com.norvane.mactoolkit
    else REPLY=${XDG_CACHE_HOME:-$HOME/.cache}/norvane-mac-toolkit; fi
}
# The folder is the user's alone: made private when it is new, and refused (said on standard
# error) when it is a link or someone else's, so that nothing is written where another user led.
nv_private_state_dir() {
    nv_state_dir
    local dir=$REPLY
    local -A st
    if ! zstat -L -H st -- $dir 2>/dev/null; then
        zf_mkdir -p -- ${dir:h} 2>/dev/null
        zf_mkdir -m 700 -- $dir 2>/dev/null
        zstat -L -H st -- $dir 2>/dev/null || return 1
    fi
    if [[ -n ${st[link]} ]] || (( (st[mode] & 8#170000) == 8#120000 )); then
        nv_complain "Not keeping the relay: $dir is a symbolic link."
        return 1
    fi
    if (( (st[mode] & 8#170000) != 8#040000 )); then
        nv_complain "Not keeping the relay: $dir is not a folder."
        return 1
    fi
    if (( st[uid] != EUID )); then
        nv_complain "Not keeping the relay: $dir belongs to another user."
        return 1
    fi
    REPLY=$dir
}
nv_remember_relay() {
    nv_private_state_dir || return 0
    local dir=$REPLY fd tmp=$REPLY/.last-relay.$$.$RANDOM
    # A new file of our own, then renamed over the old one: a link planted under the name is
    # replaced, never written through.
    sysopen -w -o creat,excl,nofollow -m 600 -u fd $tmp 2>/dev/null || return 0
    print -r -u $fd -- "$1 $2 $EPOCHSECONDS" 2>/dev/null
    exec {fd}>&-
    zf_mv -f $tmp $dir/last-relay 2>/dev/null || zf_rm -f $tmp
}
# REPLY=(address port epoch) or empty.
nv_recall_relay() {
    nv_state_dir
    reply=()
    local f=$REPLY/last-relay
    # A link or anything but a file of our own is not read.
    [[ -f $f && ! -L $f && -O $f && -r $f ]] || return 1
    local -a w=(${=${"$(<$f)"}})
    nv_is_ip "${w[1]}" && nv_is_port "${w[2]}" && [[ ${w[3]} == <-> ]] || return 1
    reply=($w[1,3])
}

# Proxy URLs may carry a user name and password: never show them.
nv_redact_url() {
    local u=$1
    if [[ $u == (#b)([A-Za-z0-9+.-]##://)([^/@]##)@(*) ]]; then
        u="${match[1]}***@${match[3]}"
    elif [[ $u == (#b)([^/@:]##:[^/@]##)@(*) ]]; then
        u="***@${match[2]}"
    fi
    REPLY=$u
}

# Host and port of a proxy URL such as "http://user:pw@proxy:3128/"; REPLY=(host port).
nv_proxy_endpoint() {
    local u=$1 scheme=http port
    [[ $u == *://* ]] && { scheme=${${u%%://*}:l}; u=${u#*://} }
    u=${u##*@}; u=${u%%/*}
    case $scheme in socks*) port=1080 ;; https) port=443 ;; *) port=80 ;; esac
    [[ $u == \[*\]:* || ( $u == *:* && $u != \[* ) ]] || u=$u:$port
    nv_split_endpoint $u
}

# Did the connection on descriptor FD (of this process) to ADDRESS, made in US microseconds,
# answer a handshake packet sent again? REPLY = yes, no or unknown. Linux counts each socket's
# retransmissions, the opening SYN among them (`ss -ti` shows "retrans:now/total"), and times
# the handshake by the packet it answered (TCP timestamps, "rtt:ms/..."). A path slower than the
# first timeout sends the SYN again too, but its answer comes to the first one: the handshake's
# round trip is then the whole connect time, not a second less.
nv__syn_retransmitted() {  # address fd us
    REPLY=unknown
    [[ $NV_OS == linux ]] && nv_have ss && zmodload -F zsh/stat b:zstat 2>/dev/null || return 0
    # The socket by its inode ("socket:[N]"): asking ss for the processes is far slower.
    local -a link
    zstat -L -A link +link /proc/$sysparams[pid]/fd/$2 2>/dev/null || return 0
    [[ ${link[1]} == (#b)socket:\[(<->)\] ]] || return 0
    local ino=$match[1] f line rtt=
    local -i mine=0 found=0 again=0
    nv_tmpname ssi; f=$REPLY
    REPLY=unknown
    nv_run 0.7 $f ss -H -t -i -e -n state established dst $1
    if (( NV_RC != 0 )); then zf_rm -f $f; REPLY=unknown; return 0; fi
    for line in ${(f)"$(<$f)"}; do
        if [[ $line != [[:space:]]* ]]; then
            mine=0
            [[ $line == *" ino:$ino "* ]] && { mine=1; found=1 }
        elif (( mine )); then
            [[ $line == (#b)*[[:space:]]retrans:[0-9]##/([0-9]##)* ]] && (( match[1] > 0 )) && again=1
            [[ $line == (#b)*[[:space:]]rtt:([0-9.]##)/* ]] && rtt=$match[1]
        fi
    done
    zf_rm -f $f
    REPLY=unknown
    (( found )) || return 0
    if (( ! again )); then REPLY=no
    elif [[ -n $rtt ]]; then
        (( rtt * 1000 < $3 - 500000 )) && REPLY=yes || REPLY=no
    fi
}

# TCP connect through the shell's own socket support (IPv4), or nc for IPv6.
# Prints "connected <µs> [yes|no|unknown]" or "refused" or "failed <why>"; the third word of a
# connection that took a second or more says whether its handshake had to be sent again.
nv__tcp_connect() {
    local ip=$1 port=$2
    local -F t0=$EPOCHREALTIME
    if nv_is_ipv4 $ip; then
        local err ef
        nv_tmpname ztcp; ef=$REPLY
        # The shell holds a trapped signal until a blocked connect returns, which may take a
        # minute; in a job of its own nothing else needs cleaning up, so a stop ends it at once.
        [[ $sysparams[pid] != $$ ]] && trap - TERM INT HUP
        if ztcp $ip $port 2>$ef; then
            local fd=$REPLY again=
            local -F t1=$EPOCHREALTIME
            # A lost handshake packet is sent again after the kernel's first timeout of 1 s:
            # only a connection that took that long can have needed it.
            (( t1 - t0 >= 1.0 )) && { nv__syn_retransmitted $ip $fd $(( int((t1 - t0) * 1e6) )); again=$REPLY }
            ztcp -c $fd
            print -r -- "connected $(( int((t1 - t0) * 1e6) ))${again:+ $again}"
        else
            err=$(<$ef)
            if [[ $err == *refused* ]]; then print -r -- refused
            else print -r -- "failed ${${err##*: }:-connection failed}"; fi
        fi
        zf_rm -f $ef
    elif nv_have nc; then
        local nf
        nv_tmpname nc; nf=$REPLY
        if nv_run 4 $nf nc -z -w 3 $ip $port; then
            print -r -- "connected $(( int((EPOCHREALTIME - t0) * 1e6) ))"
        else
            print -r -- "failed no connection"
        fi
        zf_rm -f $nf
    else
        print -r -- "unsupported"
    fi
}

# nv_tcp_check ADDRESS PORT [SECS] -> NV_TCP = connected|refused|failed|timeout|notrun|unknown,
# NV_TCP_US (connect time), NV_TCP_WHY.
nv_tcp_check() {
    local ip=$1 port=$2
    local -F secs=${3:-$NORVANE_TCP_TIMEOUT}
    typeset -g NV_TCP= NV_TCP_US= NV_TCP_WHY=
    local f
    nv_tmpname tcp; f=$REPLY
    nv_run $secs $f nv__tcp_connect $ip $port
    local rc=$NV_RC
    nv_slurp $f; zf_rm -f $f
    local -a w=(${=REPLY})
    if (( rc == 124 )); then NV_TCP=timeout; NV_TCP_WHY="no answer within ${secs%.*} s"
    elif (( rc == 125 )); then NV_TCP=notrun; NV_TCP_WHY="time budget used up"
    else
        case ${w[1]} in
            connected) NV_TCP=connected; NV_TCP_US=${w[2]} ;;
            refused) NV_TCP=refused; NV_TCP_WHY="connection refused" ;;
            unsupported) NV_TCP=unknown; NV_TCP_WHY="no tool for IPv6 TCP checks" ;;
            *) NV_TCP=failed; NV_TCP_WHY=${w[2,-1]:-connection failed} ;;
        esac
    fi
}

# ---------------------------------------------------------------------------------------------
# Certificates.

# Does certificate SAN text (as openssl prints it) cover NAME? Exact names, a wildcard as the
# whole left-most label standing for exactly one label, and IP addresses against IP entries only.
# REPLY = the entry that matched.
nv_san_match() {
    local name=${${1:l}%.} san=$2 entry value want
    local -i isip=0
    REPLY=
    if nv_is_ip $name; then
        isip=1
        want=$name
        nv_is_ipv6 $name && { nv_ipv6_expand $name; want=$REPLY }
    fi
    for entry in ${(s:,:)san}; do
        entry=${${entry##[[:space:]]#}%%[[:space:]]#}
        case $entry in
            DNS:*)
                (( isip )) && continue
                value=${${${entry#DNS:}:l}%.}
                if [[ $value == $name && $value != *\** ]]; then
                    REPLY=$entry; return 0
                fi
                if [[ $value == '*.'* ]]; then
                    local rest=${value#\*.}
                    [[ $rest == *.* && $rest != *\** ]] || continue
                    if [[ $name == *.$rest ]]; then
                        local label=${name%.$rest}
                        [[ -n $label && $label != *.* ]] && { REPLY=$entry; return 0 }
                    fi
                fi
                ;;
            IP\ Address:*)
                (( isip )) || continue
                value=${entry#IP Address:}
                if nv_is_ipv6 $value; then nv_ipv6_expand $value; value=$REPLY; fi
                [[ ${value:l} == $want ]] && { REPLY=$entry; return 0 }
                ;;
        esac
    done
    REPLY=
    return 1
}

# openssl date, ISO 8601 ("2030-01-02 03:04:05Z", openssl 3) or its older form ("Jan  2
# 03:04:05 2030 GMT") -> REPLY = epoch seconds; empty for anything else.
nv_cert_date() {
    local TZ=UTC
    REPLY=
    if [[ $1 == <1000-9999>-<1-12>-<1-31>' '<0-23>:<0-59>:<0-60>Z ]]; then
        strftime -r -s REPLY '%Y-%m-%d %H:%M:%SZ' "$1" 2>/dev/null
    elif [[ $1 == [A-Z][a-z][a-z]' '(' '|)<1-31>' '<0-23>:<0-59>:<0-60>' '<1000-9999>' GMT' ]]; then
        strftime -r -s REPLY '%b %d %H:%M:%S %Y GMT' "$1" 2>/dev/null
    fi
    [[ -n $REPLY ]]
}

# What openssl printed for one field asked on its own: exactly one line "KEY=value" (a name has
# its control characters escaped, so a line feed inside the certificate cannot start another
# line). REPLY = the value; fails on anything else.
nv_cert_line() {  # KEY TEXT
    local key=$1 text=$2
    REPLY=
    [[ $text == *$'\n'* || $text == *[[:cntrl:]]* ]] && return 1
    [[ $text == (#i)"$key="* ]] || return 1
    REPLY=${text#*=}
    REPLY=${REPLY## #}
    [[ -n $REPLY ]]
}

# The fingerprint line: 32 hexadecimal byte pairs. REPLY = them, upper case.
nv_cert_fingerprint() {  # TEXT
    nv_cert_line "sha256 Fingerprint" "$1" || return 1
    REPLY=${REPLY:u}
    [[ $REPLY == ([0-9A-F][0-9A-F]:)(#c31)[0-9A-F][0-9A-F] ]] || { REPLY=; return 1 }
}

# What `openssl x509 -ext subjectAltName` printed: the header and one line of names. REPLY = the
# names. Returns 1 when the certificate has no subjectAltName, 2 when the text is anything else
# (a name holding a line feed, which would print as lines of their own).
nv_cert_san() {  # TEXT
    local text=$1
    REPLY=
    [[ -z $text || $text == "No extensions in certificate" ]] && return 1
    local -a lines=("${(@f)text}")
    (( $#lines == 2 )) || return 2
    [[ ${lines[1]} == "X509v3 Subject Alternative Name:"(" critical"|)(" "|) ]] || return 2
    REPLY=${lines[2]##[[:space:]]#}
    [[ -n $REPLY && $REPLY != *[[:cntrl:]]* ]] || { REPLY=; return 2 }
}

# The fields of the certificate in PEM file $1, each asked of openssl on its own, into the
# associative array named $2: subject, issuer, not_before, not_after, sha256, and san, or
# san_unread with the reason the names could not be read.
nv_cert_fields() {
    local pem=$1 out=$2 f field key value
    nv_tmpname x509; f=$REPLY
    local -A c
    local -A keys=(subject subject issuer issuer startdate notBefore enddate notAfter)
    for field in subject issuer; do
        nv_run 5 $f openssl x509 -in $pem -noout -nameopt utf8,sep_comma_plus_space,esc_ctrl -$field
        nv_slurp $f
        (( NV_RC == 0 )) && nv_cert_line $keys[$field] "$REPLY" && c[$field]=$REPLY
    done
    for field in startdate enddate; do
        nv_run 5 $f openssl x509 -in $pem -noout -$field -dateopt iso_8601
        # Before openssl 3.0, and in LibreSSL, the date has one form only.
        (( NV_RC == 0 )) || nv_run 5 $f openssl x509 -in $pem -noout -$field
        nv_slurp $f
        key=${${field/startdate/not_before}/enddate/not_after}
        if (( NV_RC == 0 )) && nv_cert_line $keys[$field] "$REPLY"; then
            value=$REPLY
            nv_cert_date "$value"
            [[ -n $REPLY ]] && c[$key]=$value
        fi
    done
    nv_run 5 $f openssl x509 -in $pem -noout -fingerprint -sha256
    nv_slurp $f
    (( NV_RC == 0 )) && nv_cert_fingerprint "$REPLY" && c[sha256]=$REPLY
    nv_run 5 $f openssl x509 -in $pem -noout -ext subjectAltName
    local -i rc=$NV_RC
    nv_slurp $f
    if (( rc != 0 )); then
        c[san_unread]="this openssl cannot print the names on their own"
        (( rc == 124 || rc == 125 )) && { nv_rc_text $rc; c[san_unread]="openssl $REPLY" }
    else
        nv_cert_san "$REPLY"
        case $? in
            0) c[san]=$REPLY ;;
            2) c[san_unread]="a name in the certificate holds a line break" ;;
        esac
    fi
    zf_rm -f $f
    set -A $out "${(@kv)c}"
}

# Full TLS check of ADDRESS:PORT presenting NAME. Results in the associative array named $4,
# keys: tls (ok|failed|timeout|notrun), tls_why, proto, cipher, verify_code, verify_text,
# subject, issuer, san (or san_unread: why the names could not be read), san_match, not_before,
# not_after, days, chain, sha256.
nv_tls_check() {
    local ip=$1 port=$2 name=$3 out=$4
    local f pem target line
    nv_tmpname tls; f=$REPLY
    nv_tmpname leaf; pem=$REPLY
    local -A r
    if nv_is_ipv6 $ip; then target="[$ip]:$port"; else target="$ip:$port"; fi
    local -a args=(s_client -connect $target -showcerts)
    # No name for an address: nothing is sent as the server name then.
    nv_is_ip $name || args+=(-servername $name)
    [[ -n $NORVANE_CA_FILE && -r $NORVANE_CA_FILE ]] && args+=(-CAfile $NORVANE_CA_FILE)
    nv_run $NORVANE_TLS_TIMEOUT $f openssl $args
    local rc=$NV_RC
    r[tls_ms]=${NV_MS%.*}
    nv_slurp $f
    local text=$REPLY
    zf_rm -f $f
    local -a lines=(${(f)text})
    local inpem=0 gotleaf=0
    local -i chain=0
    local leaf=
    for line in $lines; do
        case $line in
            "-----BEGIN CERTIFICATE-----")
                inpem=1; (( chain++ )); (( gotleaf )) || leaf=$line ;;
            "-----END CERTIFICATE-----")
                (( gotleaf )) || { leaf+=$'\n'$line; gotleaf=1 }; inpem=0 ;;
            "New, "*)
                if [[ $line == (#b)"New, "([^,]##)", Cipher is "(*) ]]; then
                    r[proto]=$match[1]; r[cipher]=$match[2]
                fi ;;
            *"Verify return code: "*)
                if [[ $line == (#b)*"Verify return code: "(<->)" ("(*)")" ]]; then
                    r[verify_code]=$match[1]; r[verify_text]=$match[2]
                fi ;;
            *)
                (( inpem && ! gotleaf )) && leaf+=$'\n'$line ;;
        esac
    done
    r[chain]=$chain
    if (( rc == 125 )); then
        r[tls]=notrun; r[tls_why]="time budget used up"
    elif (( rc == 124 )); then
        r[tls]=timeout; r[tls_why]="no TLS answer within ${NORVANE_TLS_TIMEOUT} s"
    elif (( rc == 127 )) || ! nv_have openssl; then
        r[tls]=notrun; r[tls_why]="openssl is not installed"
    elif [[ -z $leaf || ${r[cipher]} == "(NONE)" || -z ${r[cipher]} ]]; then
        r[tls]=failed
        local why=
        for line in $lines; do
            [[ $line == *(alert|error|errno|refused|unreachable|reset|timed out)* && $line != *"Verify return code"* ]] && { why=$line; break }
        done
        r[tls_why]=${why:-handshake failed}
    else
        r[tls]=ok
    fi
    if (( gotleaf )); then
        print -r -- $leaf >| $pem
        local -A cert
        nv_cert_fields $pem cert
        zf_rm -f $pem
        local k
        for k in ${(k)cert}; do r[$k]=${cert[$k]}; done
        if [[ -n ${r[not_after]} ]]; then
            nv_cert_date ${r[not_after]}
            [[ -n $REPLY ]] && r[days]=$(( (REPLY - EPOCHSECONDS) / 86400.0 ))
            [[ -n $REPLY ]] && (( REPLY < EPOCHSECONDS )) && r[expired]=1
            nv_cert_date ${r[not_before]}
            [[ -n $REPLY ]] && (( REPLY > EPOCHSECONDS )) && r[not_yet]=1
        fi
        if nv_san_match $name "${r[san]}"; then r[san_match]=$REPLY; else r[san_match]=; fi
    fi
    set -A $out "${(@kv)r}"
}

# ---------------------------------------------------------------------------------------------
# HTML. Every value from outside goes through nv_esc before it is written.

nv_esc() {
    local s=$1
    s=${s//&/&amp;}
    s=${s//</&lt;}
    s=${s//>/&gt;}
    s=${s//\"/&quot;}
    s=${s//\'/&#39;}
    REPLY=$s
}

# Writes escaped text.
nv_t() { nv_esc "$*"; print -rn -- $REPLY }

# A table row: nv_row STATUS LABEL VALUE [DETAIL]. STATUS is one of ok warn fail notrun unknown
# info; the label and the values are escaped here.
nv_row() {
    local st=$1 label=$2 value=$3 detail=$4 word
    case $st in
        ok) word=OK ;; warn) word=Warning ;; fail) word=Problem ;;
        notrun) word="Not run" ;; unknown) word=Unknown ;; *) word= ;;
    esac
    # Every field is escaped where it is written, attributes included.
    nv_esc $st; local stx=$REPLY
    nv_esc $NV_ROW_ID
    print -rn -- "<tr class=\"st-$stx\"${REPLY:+ data-check=\"$REPLY\"}><th>"; nv_t $label
    print -rn -- "</th><td class=\"badge\">$word</td><td>"
    # The badge already says it.
    [[ -n $word && $value == "$word: "* ]] && value=${(C)value[${#word}+3]}${value[${#word}+4,-1]}
    nv_t $value
    [[ -n $detail ]] && { print -rn -- '<div class="detail">'; nv_t $detail; print -rn -- '</div>' }
    print -r -- "</td></tr>"
}

# Sections of check rows, filled as checks complete and written out at the end, so that a
# stopped run still reports everything it had.
typeset -ga NV_SECTION_IDS NV_SECTION_TITLES
nv_section() {  # ID TITLE
    NV_SECTION_IDS+=($1); NV_SECTION_TITLES+=("$2")
    typeset -ga NV_ROWS_$1
}
nv_add() {  # ID STATUS CHECK LABEL VALUE [DETAIL]
    local id=$1; shift
    # The fields are joined by \x1f: one inside a value (from a tool, a setting or the network)
    # must not split the row into other fields.
    local -a fields=("${@//[$'\x1e\x1f']/ }")
    set -A NV_ROWS_$id "${(@P)${:-NV_ROWS_$id}}" "${(pj:\x1f:)fields}"
}
# Counts of rows by status over all sections: NV_COUNT[fail] and so on; NV_PROBLEMS and
# NV_WARNINGS name the rows.
nv_count_rows() {
    typeset -gA NV_COUNT=(ok 0 warn 0 fail 0 notrun 0 unknown 0 info 0)
    typeset -ga NV_PROBLEMS=() NV_WARNINGS=()
    typeset -gi NV_EMPTY_SECTIONS=0
    local id row i title what
    local -a f
    for (( i = 1; i <= $#NV_SECTION_IDS; i++ )); do
        id=${NV_SECTION_IDS[i]} title=${NV_SECTION_TITLES[i]}
        (( ${#${(P)${:-NV_ROWS_$id}}} )) || (( NV_EMPTY_SECTIONS++ ))
        for row in "${(@P)${:-NV_ROWS_$id}}"; do
            f=("${(@ps:\x1f:)row}")
            (( NV_COUNT[${f[1]}]++ ))
            what=$title
            [[ ${f[3]} != $title ]] && what+=": ${f[3]}"
            [[ ${f[1]} == fail ]] && NV_PROBLEMS+=("$what")
            [[ ${f[1]} == warn ]] && NV_WARNINGS+=("$what")
        done
    done
}
nv_render_sections() {
    local id row i
    local -a f
    for (( i = 1; i <= $#NV_SECTION_IDS; i++ )); do
        id=${NV_SECTION_IDS[i]}
        print -rn -- "<h2 id=\"$id\">"; nv_t ${NV_SECTION_TITLES[i]}; print -r -- '</h2>'
        local -a rows=("${(@P)${:-NV_ROWS_$id}}")
        if (( $#rows == 0 )); then
            print -rn -- '<p class="meta">'
            if (( NV_STOPPED )); then nv_t "Not run: the run was stopped before this step."
            elif (( NV_INTERNAL_ERROR )); then nv_t "Not run: the run ended early."
            else nv_t "Not run."; fi
            print -r -- '</p>'
            continue
        fi
        print -r -- '<table>'
        for row in $rows; do
            f=("${(@ps:\x1f:)row}")
            NV_ROW_ID=${f[2]} nv_row "${f[1]}" "${f[3]}" "${f[4]}" "${f[5]}"
        done
        print -r -- '</table>'
    done
}

nv_nice_ceil() {  # µs -> a round axis maximum in µs (1, 2 or 5 times a power of ten, in ms)
    local -F ms=$(( $1 / 1000.0 )) step=1
    (( ms <= 0 )) && ms=1
    while (( step * 10 <= ms )); do (( step *= 10 )); done
    local m
    for m in 1 2 5 10; do (( m * step >= ms )) && { REPLY=$(( int(m * step * 1000) )); return }; done
}

# Inline style: the report is one file, and no tool is needed to write it.
typeset -gr NV_CSS='<style>
:root{color-scheme:light dark;--fg:#1d1d1f;--bg:#fff;--muted:#6e6e73;--line:#d2d2d7;--ok:#1a7f37;--warn:#9a6700;--fail:#cf222e;--blue:#0a5cc2;--shade:rgba(207,34,46,.13)}
@media (prefers-color-scheme:dark){:root{--fg:#f5f5f7;--bg:#1c1c1e;--muted:#a1a1a6;--line:#3a3a3c;--ok:#3fb950;--warn:#d29922;--fail:#f85149;--blue:#58a6ff;--shade:rgba(248,81,73,.2)}}
body{font:14px/1.45 -apple-system,BlinkMacSystemFont,"Helvetica Neue",Arial,sans-serif;color:var(--fg);background:var(--bg);margin:2em auto;max-width:1000px;padding:0 1em}
h1{color:var(--blue);font-size:1.6em;margin-bottom:.2em}h2{color:var(--blue);font-size:1.2em;margin-top:1.6em;border-bottom:1px solid var(--line);padding-bottom:.2em}
h3{font-size:1em;margin:1.2em 0 .4em}
.meta{color:var(--muted)}table{border-collapse:collapse;width:100%;margin:.4em 0}
th,td{text-align:left;vertical-align:top;padding:.3em .6em;border-bottom:1px solid var(--line)}
th{font-weight:600;white-space:nowrap;width:13em}td.badge{width:5.5em;font-weight:600}
tr.st-ok td.badge{color:var(--ok)}tr.st-warn td.badge{color:var(--warn)}tr.st-fail td.badge{color:var(--fail)}
tr.st-notrun td.badge,tr.st-unknown td.badge{color:var(--muted)}
table.stats th,table.stats td{width:auto;text-align:right}table.stats th:first-child,table.stats td:first-child{text-align:left}
table.text th,table.text td{text-align:left}
.detail{color:var(--muted);font-size:.92em;overflow-wrap:anywhere}
.banner{padding:.6em 1em;border-radius:6px;margin:1em 0;font-weight:600}
.banner.ok{background:rgba(26,127,55,.12)}.banner.warn{background:rgba(154,103,0,.14)}.banner.fail{background:rgba(207,34,46,.12)}.banner.stopped{background:rgba(154,103,0,.2)}
.verdict{font-size:1.1em}.finding{margin:.3em 0}.finding.info::before{content:"\2139  "}.finding.warn::before{content:"\26A0  "}.finding.fail::before{content:"\2716  "}.finding.ok::before{content:"\2714  "}
table{table-layout:fixed}table.stats{table-layout:auto}
code,.mono{font-family:ui-monospace,Menlo,monospace;font-size:.92em}
svg{display:block;margin:.4em 0;max-width:100%;height:auto}
svg text{font:11px -apple-system,Helvetica,Arial,sans-serif;fill:var(--muted)}
svg .grid{stroke:var(--line);stroke-width:1}svg .line{fill:none;stroke:var(--blue);stroke-width:1.5}
svg .lost{stroke:var(--fail);stroke-width:1.5}svg .dot{fill:var(--blue)}svg .outage{fill:var(--shade)}svg .bar{fill:var(--blue)}
svg .barlost{fill:var(--fail)}svg .whisker{stroke:var(--fg);stroke-width:1}svg .silent{fill:none;stroke:var(--line);stroke-dasharray:4 3}
footer{margin-top:2em;color:var(--muted);font-size:.9em}
</style>'
nv_css() { print -r -- $NV_CSS }

# ---------------------------------------------------------------------------------------------
# Run lifecycle: nv_init sets up; the script calls nv_finish at its end, or a terminate request
# does. The script provides report_body (writes HTML to standard output) and may set
# NV_SUMMARY_CLASS / NV_SUMMARY for the banner.

typeset -gi NV_STOPPED=0 NV_FINISHING=0
typeset -g NV_PREFIX= NV_TITLE= NV_TMP= NV_SUMMARY= NV_SUMMARY_CLASS= NV_PARTIAL=
typeset -gF NV_STARTED=0

nv_init() {
    NV_PREFIX=$1 NV_TITLE=$2
    NV_STARTED=$EPOCHREALTIME
    if [[ -z $HOME || ! -d $HOME ]]; then
        nv_complain "No home folder: cannot write the report."
        exit 1
    fi
    # A hang-up (terminal closed, session ended) stops the run like a terminate request. Set
    # before the temporary folder exists, so that no stop can leave it behind.
    trap 'nv_on_terminate' TERM INT HUP
    local base=${TMPDIR:-/tmp}
    NV_TMP=${base%/}/norvane-$$-$RANDOM$RANDOM
    zf_mkdir -m 700 $NV_TMP 2>/dev/null || {
        NV_TMP=$HOME/.norvane-tmp-$$-$RANDOM
        zf_mkdir -m 700 $NV_TMP 2>/dev/null || { NV_TMP=; nv_complain "Cannot create a temporary folder."; exit 1 }
    }
    nv_progress "$NV_TITLE, started $(strftime '%Y-%m-%d %H:%M:%S' $EPOCHSECONDS)"
}

nv_cleanup() {
    [[ -n $NV_TMP && -d $NV_TMP ]] && zf_rm -rf $NV_TMP
    [[ -n $NV_PARTIAL ]] && zf_rm -f $NV_PARTIAL
    NV_PARTIAL=
}

# Last resort for an exit that did not pass through nv_finish (an error in the shell itself):
# nothing started and nothing temporary outlives the run.
nv_on_exit() {
    nv_kill_all
    nv_cleanup
}
trap 'nv_on_exit' EXIT

nv_on_terminate() {
    (( NV_FINISHING )) && return
    NV_STOPPED=1
    nv_kill_all
    nv_progress "Stopped on request; writing what was gathered."
    nv_finish
}

nv_report_head() {
    local when
    strftime -s when '%Y-%m-%d %H:%M:%S %Z' ${NV_STARTED%.*}
    print -r -- '<!DOCTYPE html>'
    print -r -- '<html lang="en"><head><meta charset="utf-8">'
    print -r -- "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">"
    print -r -- '<meta name="viewport" content="width=device-width, initial-scale=1">'
    print -rn -- '<title>'; nv_t "$NV_TITLE, $when"; print -r -- '</title>'
    nv_css
    print -r -- '</head><body>'
    print -rn -- '<h1>'; nv_t $NV_TITLE; print -r -- '</h1>'
    nv_os_description
    local os=$REPLY
    nv_hms $(( int(EPOCHREALTIME - NV_STARTED) ))
    print -rn -- '<p class="meta">'; nv_t "Started $when, ran for $REPLY, on $os."; print -r -- '</p>'
    if (( NV_STOPPED )); then
        print -r -- '<div class="banner stopped" id="stopped-early">Stopped early on request: this report shows what was gathered until then.</div>'
    fi
    if (( NV_INTERNAL_ERROR )); then
        print -r -- '<div class="banner fail" id="internal-error">An internal error stopped the run early: this report shows what was gathered until then.</div>'
    fi
    if [[ -n $NV_SUMMARY ]]; then
        print -rn -- "<div class=\"banner ${NV_SUMMARY_CLASS:-ok}\" id=\"summary\">"; nv_t $NV_SUMMARY; print -r -- '</div>'
    fi
}

nv_report_tail() {
    print -rn -- '<footer>'
    nv_t "Norvane Mac Toolkit diagnostics $NV_VERSION. Every external check ran under a time bound; \"Not run\" and \"Unknown\" mark checks that could not run."
    print -r -- '</footer></body></html>'
}

# The Desktop folder, where the reports go. On Linux the desktop names it in user-dirs.dirs
# (XDG_DESKTOP_DIR="$HOME/Bureau"), read the way the application reads it (Qt's
# QStandardPaths): the last such line, its quotes taken off, a leading $HOME replaced, one
# trailing slash dropped. The value is text, never run; what is not then a whole path names no
# folder. ~/Desktop where none is named, and always on macOS. REPLY = the folder.
nv_desktop_dir() {
    REPLY=$HOME/Desktop
    [[ $NV_OS == macos ]] && return 0
    local file=${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs text= line value found=
    # A regular file only (a pipe would never end), and only its beginning.
    [[ -f $file && -r $file ]] || return 0
    { sysread -s 65536 text } < $file 2>/dev/null
    for line in "${(@f)text}"; do
        line=${line%$'\r'}
        [[ $line == XDG_DESKTOP_DIR=* ]] || continue
        value=${line#XDG_DESKTOP_DIR=}
        (( ${#value} > 2 )) && [[ $value == \"*\" ]] && value=${value[2,-2]}
        [[ $value == '$HOME'* ]] && value=$HOME${value#'$HOME'}
        (( ${#value} > 1 )) && [[ $value == */ ]] && value=${value%/}
        found=$value
    done
    [[ $found == /* ]] && REPLY=$found
    return 0
}

# Writes the report to the Desktop under a hidden name, then gives it its final name.
# REPLY = the final path.
nv_write_report() {
    local desk stamp tmp final
    nv_desktop_dir
    desk=$REPLY
    zf_mkdir -p $desk 2>/dev/null
    [[ -d $desk && -w $desk ]] || { nv_complain "Cannot write to $desk."; return 1 }
    strftime -s stamp '%Y-%m-%d_%H-%M-%S' $EPOCHSECONDS
    # The hidden name is made here and nowhere else: whatever already has it (a link someone
    # planted, since the name can be guessed) is left alone and another name is tried.
    local -i fd=-1 try
    for (( try = 0; try < 5; try++ )); do
        tmp=$desk/.$NV_PREFIX$stamp.$$.$RANDOM.partial
        sysopen -w -o creat,excl,nofollow -m 666 -u fd $tmp 2>/dev/null && break
        fd=-1
    done
    (( fd >= 0 )) || { nv_complain "Cannot create a file in $desk."; return 1 }
    NV_PARTIAL=$tmp
    # A fault while summing up or writing still leaves a report, marked as cut short.
    if (( $+functions[report_summary] )); then
        { report_summary } always { (( TRY_BLOCK_ERROR )) && { TRY_BLOCK_ERROR=0; NV_INTERNAL_ERROR=1 } }
    fi
    {
        nv_report_head
        {
            report_body
        } always {
            if (( TRY_BLOCK_ERROR )); then
                TRY_BLOCK_ERROR=0
                NV_INTERNAL_ERROR=1
                print -r -- '<div class="banner fail" id="internal-error-writing">An internal error stopped the writing of this report here.</div>'
            fi
        }
        nv_report_tail
    } >&$fd 2>/dev/null || { exec {fd}>&-; nv_complain "Cannot write $tmp."; return 1 }
    exec {fd}>&-
    # Into place without replacing anything: a second name for the file (link(2) never follows
    # or overwrites what is there), then the hidden name goes. Where the Desktop's file system
    # has no such names, a rename to a name nothing holds.
    local -i n=2
    final=$desk/$NV_PREFIX$stamp.html
    while true; do
        if [[ ! -e $final && ! -L $final ]]; then
            if zf_ln $tmp $final 2>/dev/null; then
                zf_rm -f $tmp
                break
            fi
            [[ ! -e $final && ! -L $final ]] && zf_mv $tmp $final 2>/dev/null && break
        fi
        (( n > 100 )) && { nv_complain "Cannot rename the report."; return 1 }
        final=$desk/$NV_PREFIX${stamp}_$n.html; (( n++ ))
    done
    NV_PARTIAL=
    REPLY=$final
}

# Runs the script's steps. Should one of them fail inside the shell itself, the run still ends
# with a report of what was gathered, marked as cut short, and a non-zero status.
typeset -gi NV_INTERNAL_ERROR=0
nv_main() {
    {
        "$@"
    } always {
        if (( TRY_BLOCK_ERROR )); then
            TRY_BLOCK_ERROR=0
            NV_INTERNAL_ERROR=1
            nv_progress "An internal error stopped the run early."
        fi
    }
    nv_finish
}

nv_finish() {
    NV_FINISHING=1
    trap '' TERM INT HUP
    nv_kill_all
    if nv_write_report; then
        nv_cleanup
        nv_progress "Report written:"
        nv_progress $REPLY
        exit $NV_INTERNAL_ERROR
    fi
    nv_cleanup
    nv_progress "The report could not be written."
    exit 1
}
