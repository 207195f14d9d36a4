#!/bin/zsh -f
# Network Monitor: probes two public DNS resolvers, the default gateway, the Norvane front end
# and the RDP relay of an active session every 2 seconds on a fixed schedule, clusters outages
# and says which side of the path failed. Leaves an HTML report on the Desktop.
#
#   norvane-mac-network-monitor.zsh                  one hour
#   norvane-mac-network-monitor.zsh --duration N     N minutes
#   norvane-mac-network-monitor.zsh --indefinite     until stopped (terminate request)
emulate -R zsh
unalias -m '*' 2>/dev/null
unfunction -m '*' 2>/dev/null
source "${0:A:h}/norvane-common.zsh" || { print -r -- "Cannot load ${0:A:h}/norvane-common.zsh" >&2; exit 1 }

usage() {
    print -r -- "usage: norvane-mac-network-monitor.zsh [--duration MINUTES | --indefinite]" >&2
    exit 2
}
typeset -i MINUTES=60 INDEFINITE=0
while (( $# )); do
    case $1 in
        --duration) [[ $2 == <1-> ]] && (( $2 <= 10080 )) || usage; MINUTES=$2; shift 2 ;;
        --indefinite) INDEFINITE=1; shift ;;
        *) usage ;;
    esac
done

typeset -ri TICK=2                 # seconds between probe rounds, fixed
typeset -ri OPEN_AFTER=2 CLOSE_AFTER=3
typeset -ri DISCOVER_EVERY=15      # ticks between looks for the gateway and the relay
typeset -ri SUMMARY_EVERY=30       # ticks between console summaries (one minute)
typeset -ri RESOLVE_EVERY=150      # ticks between fresh lookups of the front end
# A slow path is latency, not loss: a ping waits this long for its reply and a TCP connect may
# take this long. Both are shorter than two ticks, so a round's probes report before the round
# after next is due, however slowly they are answered.
typeset -ri PING_WAIT=3 TCP_BOUND=3
# How long after its bound a probe's job may take to report: a TCP probe then asks the system
# whether its handshake was sent again.
typeset -r JOB_SLACK=1.0
# A handshake packet that is lost is sent again after 1 s, and the connection then succeeds a
# second late: that is a lost packet, not a second of latency. Linux says so of every
# connection; elsewhere a connect of 1 s or more that took RETRY_GAP longer than the pings'
# round trip in the same round needed a second packet.
typeset -r RETRY_GAP=0.5
# Interactive remote desktop use: Microsoft's guidance for Azure Virtual Desktop asks for a
# round trip below 150 ms between the client's network and the service.
typeset -ri HIGH_US=150000

typeset -i RUN_SECONDS=$(( MINUTES * 60 ))
[[ $NORVANE_MONITOR_TEST_SECONDS == <2-> ]] && RUN_SECONDS=$NORVANE_MONITOR_TEST_SECONDS
typeset -i TOTAL_TICKS=$(( RUN_SECONDS / TICK ))

nv_init NorvaneNetMonitor_ "Norvane Network Monitor"

# ---------------------------------------------------------------------------------------------
# Targets. SAMPLES[<id>.<tick>] holds microseconds of a reply, "L" for a probe with no answer
# or "R" for a TCP connection made only after its handshake was sent again (both lost probes);
# no entry when the target was not probed at that tick.

typeset -a TARGETS=()
typeset -A T_NAME T_SHORT T_ADDR T_PORT T_METHOD T_ACTIVE T_KIND T_WHY
typeset -A FAILRUN GOODRUN OPEN_AT FAIL_START LAST_FAIL SENT LOST
# Since the last console summary, so that its loss and latency cover the same rounds.
typeset -A MIN_REPLIES MIN_SENT MIN_LOST
# The round whose probes are still out (-1: none): each probe's job by "<tick>.<target>".
typeset -i PENDING=-1
typeset -A JOB
# The slowest ping reply of the latest round that had one (µs; 0 before any): the path's round
# trip, against which a slow TCP connect is judged where the system does not say.
typeset -i PATH_RTT=0
typeset -i SUMMARY_ROUNDS=0
typeset -A SAMPLES
typeset -a OUTAGES=()              # "id first_tick last_tick ongoing"
typeset -a EVENTS=()
typeset -a RELAYS_SEEN=()
typeset -i TICKS_RUN=0 SKIPPED=0 TIED=0
typeset -a SKIPS=()                # "count cause" of each run of skipped rounds
typeset -F T0=0 STOP_AT=0 ROUND_START=0 ROUND_END=0 ROUND_SLOW_MS=0
typeset ROUND_SLOW=
typeset FRONT_ADDR= FRONT_RESOLVED_AT=-1000

add_target() {  # id kind name short method [address] [port]
    local id=$1
    TARGETS+=($id)
    T_KIND[$id]=$2 T_NAME[$id]=$3 T_SHORT[$id]=$4 T_METHOD[$id]=$5 T_ADDR[$id]=$6 T_PORT[$id]=$7
    T_ACTIVE[$id]=0
    [[ -n $6 ]] && T_ACTIVE[$id]=1
    FAILRUN[$id]=0 GOODRUN[$id]=0 OPEN_AT[$id]=-1 SENT[$id]=0 LOST[$id]=0
    MIN_REPLIES[$id]= MIN_SENT[$id]=0 MIN_LOST[$id]=0
}

method_text() {
    case ${T_METHOD[$1]} in
        icmp) REPLY="ICMP echo (ping) every $TICK s, reply within $PING_WAIT s" ;;
        tcp) REPLY="TCP connect to ${T_PORT[$1]:+port }${T_PORT[$1]:-its port} every $TICK s, within $TCP_BOUND s (a handshake whose first packet had to be sent again counts as lost)" ;;
    esac
}

event() {
    local when
    nv_clock
    when=$REPLY
    nv_progress "$when $*"
    (( $#EVENTS < 500 )) && EVENTS+=("$when $*")
}

# ---------------------------------------------------------------------------------------------
# Probes. Each runs in the background; the tick waits for all of them.

probe_ping() {  # address: prints "ok <µs>" or "lost"
    local ip=$1 f=$NV_TMP/ping.$sysparams[pid]
    local -a cmd
    if [[ $NV_OS == macos ]]; then
        # ping6 has no wait of its own: the bound cuts it off, and a later reply counts as lost.
        if nv_is_ipv6 $ip; then cmd=(ping6 -n -c 1 $ip); else cmd=(ping -n -c 1 -W $(( PING_WAIT * 1000 )) $ip); fi
    else
        cmd=(ping -n -c 1 -W $PING_WAIT $ip)
    fi
    nv_run $(( PING_WAIT + 0.3 )) $f $cmd
    nv_slurp $f
    if [[ $REPLY == (#b)*time[=\<]([0-9.]##)' '#ms* ]] && (( match[1] <= PING_WAIT * 1000 )); then
        print -r -- "ok $(( int(match[1] * 1000) ))"
    else
        print -r -- lost
    fi
}

probe_tcp() {  # address port
    nv__tcp_connect $1 $2
}

# The front end by name: looks the name up when due, then probes the address.
probe_front() {  # refresh(0|1) method port
    local addr=$FRONT_ADDR
    if (( $1 )) || [[ -z $addr ]]; then
        if nv_resolve $NORVANE_FRONTEND_HOST 1.2; then
            addr=${NV_ADDRS[1]}
            print -r -- "addr $addr"
        elif [[ -z $addr ]]; then
            print -r -- "noaddr $NV_DNS_ERR"
            return
        fi
    fi
    if [[ $2 == icmp ]]; then
        probe_ping $addr
    else
        local f
        nv_tmpname front; f=$REPLY
        nv_run $(( TCP_BOUND + 0.3 )) $f nv__tcp_connect $addr $3
        nv_slurp $f; zf_rm -f $f
        print -r -- $REPLY
    fi
}

# Finds the default gateway and the RDP relay; prints "gateway <addr>" and "relay <addr> <port>"
# or "relay none" / "relay unknown".
discover() {
    nv_find_gateway
    print -r -- "gateway ${NV_GATEWAY:-none}"
    nv_client_names
    nv_find_process "${reply[@]}" || { print -r -- "relay unknown"; return }
    if (( $#NV_PROC_PIDS == 0 )); then print -r -- "relay none"; return; fi
    nv_rdp_connections || { print -r -- "relay unknown"; return }
    local -a known=()
    [[ -n $FRONT_ADDR ]] && known=("$FRONT_ADDR $NORVANE_FRONTEND_PORT")
    nv_pick_relay $known
    print -r -- "relay ${REPLY:-none}"
}

apply_discovery() {  # file
    local line
    local -a w
    nv_slurp $1
    for line in ${(f)REPLY}; do
        w=(${=line})
        case ${w[1]} in
            gateway)
                if nv_is_ip "${w[2]}" && [[ ${w[2]} != ${T_ADDR[gateway]} ]]; then
                    [[ -n ${T_ADDR[gateway]} ]] && event "Default gateway changed from ${T_ADDR[gateway]} to ${w[2]}." ||
                        event "Default gateway found: ${w[2]}."
                    T_ADDR[gateway]=${w[2]}; T_ACTIVE[gateway]=1
                    T_NAME[gateway]="Default gateway ${w[2]}"
                fi ;;
            relay)
                if nv_is_ip "${w[2]}" && nv_is_port "${w[3]}"; then
                    if [[ ${w[2]} != ${T_ADDR[relay]} || ${w[3]} != ${T_PORT[relay]} || ${T_ACTIVE[relay]} == 0 ]]; then
                        event "RDP relay in use: ${w[2]}:${w[3]}."
                        T_ADDR[relay]=${w[2]} T_PORT[relay]=${w[3]} T_ACTIVE[relay]=1
                        T_NAME[relay]="RDP relay ${w[2]}:${w[3]}"
                        RELAYS_SEEN=(${(u)RELAYS_SEEN} "${w[2]}:${w[3]}")
                        nv_remember_relay ${w[2]} ${w[3]}
                    fi
                elif [[ ${w[2]} == none && ${T_ACTIVE[relay]} == 1 ]]; then
                    event "The RDP session ended; the relay is no longer probed."
                    T_ACTIVE[relay]=0
                fi ;;
        esac
    done
}

# One sample for a target at tick k: µs, "L" or empty.
record() {
    local id=$1 k=$2 v=$3
    [[ -z $v ]] && return
    SAMPLES[$id.$k]=$v
    (( SENT[$id]++, MIN_SENT[$id]++ ))
    if [[ $v == [LR] ]]; then
        (( LOST[$id]++, MIN_LOST[$id]++ ))
        (( FAILRUN[$id]++ )); GOODRUN[$id]=0
        (( FAILRUN[$id] == 1 )) && FAIL_START[$id]=$k
        LAST_FAIL[$id]=$k
        if (( OPEN_AT[$id] < 0 && FAILRUN[$id] >= OPEN_AFTER )); then
            OPEN_AT[$id]=${FAIL_START[$id]}
            clock_of ${FAIL_START[$id]}
            event "Outage: ${T_NAME[$id]} stopped answering (since $REPLY)."
        fi
    else
        (( GOODRUN[$id]++ )); FAILRUN[$id]=0
        MIN_REPLIES[$id]+=" $v"
        if (( OPEN_AT[$id] >= 0 && GOODRUN[$id] >= CLOSE_AFTER )); then
            OUTAGES+=("$id ${OPEN_AT[$id]} ${LAST_FAIL[$id]} 0")
            nv_hms $(( (LAST_FAIL[$id] - OPEN_AT[$id] + 1) * TICK ))
            event "${T_NAME[$id]} answers again after an outage of $REPLY."
            OPEN_AT[$id]=-1
        fi
    fi
}

clock_of() { nv_clock $(( int(T0) + $1 * TICK )) }

# An outage from tick FIRST: closed ones end after their last failed tick, ongoing ones at the
# end of the run. REPLY = clock time / length.
outage_end() {  # last ongoing
    if (( $2 )); then nv_clock $(( int(STOP_AT) )); else clock_of $(( $1 + 1 )); fi
}
outage_length() {  # first last ongoing
    if (( $3 )); then nv_hms $(( int(STOP_AT - T0 - $1 * TICK) ))
    else nv_hms $(( ($2 - $1 + 1) * TICK )); fi
}

# Round k's probes go out on its tick; the round before reports while they are out. Every job
# ends within its bound (under two ticks), so a slow answer never holds up the schedule.
run_tick() {
    local k=$1 id out
    local -i refresh=0
    local -F bound
    ROUND_START=$EPOCHREALTIME
    (( k - FRONT_RESOLVED_AT >= RESOLVE_EVERY )) && refresh=1
    for id in $TARGETS; do
        (( T_ACTIVE[$id] )) || continue
        out=$NV_TMP/p.$id.$(( k % 2 ))
        if [[ ${T_METHOD[$id]} == tcp ]]; then bound=$(( TCP_BOUND + JOB_SLACK ))
        else bound=$(( PING_WAIT + JOB_SLACK )); fi
        if [[ $id == front ]]; then
            # A lookup first, when due or when no address is known yet.
            if (( refresh )) || [[ -z $FRONT_ADDR ]]; then (( bound += 1.3 )); fi
            nv_start $bound $out probe_front $refresh ${T_METHOD[front]} ${T_PORT[front]}
        elif [[ ${T_METHOD[$id]} == tcp ]]; then
            nv_start $bound $out probe_tcp ${T_ADDR[$id]} ${T_PORT[$id]}
        else
            nv_start $bound $out probe_ping ${T_ADDR[$id]}
        fi
        JOB[$k.$id]=$REPLY
    done
    (( refresh )) && FRONT_RESOLVED_AT=$k
    if (( k % DISCOVER_EVERY == 0 && k > 0 )); then
        nv_start $(( PING_WAIT + JOB_SLACK )) $NV_TMP/discover.$(( k % 2 )) discover
        JOB[$k.discover]=$REPLY
    fi
    local -i before=$PENDING
    PENDING=$k
    (( before >= 0 )) && finish_round $before
    ROUND_END=$EPOCHREALTIME
}

# Collects the answers of round k, in the order of the targets: the pings come first, so that
# a slow TCP connect is judged against the same round's round trip.
finish_round() {
    local k=$1 id line v again
    local -a w
    local -i round_rtt=0 rtt
    ROUND_SLOW= ROUND_SLOW_MS=0
    (( PENDING == k )) && PENDING=-1
    for id in $TARGETS; do
        [[ -n ${JOB[$k.$id]} ]] || continue
        nv_wait ${JOB[$k.$id]}
        unset "JOB[$k.$id]"
        (( NV_MS > ROUND_SLOW_MS )) && { ROUND_SLOW_MS=$NV_MS; ROUND_SLOW="the probe of ${T_NAME[$id]}" }
        v=L again=
        nv_slurp $NV_TMP/p.$id.$(( k % 2 ))
        for line in ${(f)REPLY}; do
            case $line in
                "addr "*) FRONT_ADDR=${line#addr }; FRONT_RESOLVED_AT=$k; T_ADDR[front]=$FRONT_ADDR ;;
                "ok "*) v=${line#ok } ;;
                "connected "*) w=(${=line}); v=${w[2]} again=${w[3]} ;;
                "noaddr "*) T_WHY[front]=${line#noaddr } ;;
                unsupported) v=; T_WHY[$id]="no tool for TCP probes of IPv6 addresses" ;;
            esac
        done
        if [[ $v == <-> && ${T_METHOD[$id]} == tcp ]]; then
            rtt=$(( round_rtt > 0 ? round_rtt : PATH_RTT ))
            if (( v > TCP_BOUND * 1000000 )); then v=L
            elif [[ $again == yes ]]; then v=R
            elif [[ $again != no ]] && (( v >= 1000000 && v >= rtt + RETRY_GAP * 1000000 )); then v=R
            fi
        elif [[ $v == <-> && ${T_KIND[$id]} == (dns|gateway) ]] && (( v > round_rtt )); then
            round_rtt=$v
        fi
        [[ -n $v ]] && record $id $k $v
    done
    (( round_rtt > 0 )) && PATH_RTT=$round_rtt
    if [[ -n ${JOB[$k.discover]} ]]; then
        nv_wait ${JOB[$k.discover]}
        unset "JOB[$k.discover]"
        (( NV_MS > ROUND_SLOW_MS )) && { ROUND_SLOW_MS=$NV_MS; ROUND_SLOW="the look for the gateway and the relay" }
        apply_discovery $NV_TMP/discover.$(( k % 2 ))
    fi
    TICKS_RUN=$(( k + 1 ))
    (( SUMMARY_ROUNDS++ ))
}

summary_line() {
    local -i elapsed=$(( int(EPOCHREALTIME - T0) ))
    local head id
    local -a parts=()
    nv_hms $elapsed
    head="[$REPLY elapsed, "
    if (( INDEFINITE )); then head+="until stopped]"
    else
        local -i left=$(( RUN_SECONDS - elapsed ))
        (( left < 0 )) && left=0
        nv_hms $left
        head+="$REPLY remaining]"
    fi
    local part
    for id in $TARGETS; do
        (( MIN_SENT[$id] )) || continue
        part="${T_SHORT[$id]} "
        if [[ -n ${MIN_REPLIES[$id]} ]]; then
            pct 0.5 ${(on)${=MIN_REPLIES[$id]}}
            nv_ms_text $REPLY; part+="median $REPLY"
        else
            part+="no reply"
        fi
        printf -v REPLY '%.0f' $(( MIN_LOST[$id] * 100.0 / MIN_SENT[$id] ))
        part+=", $REPLY% lost"
        parts+=($part)
        MIN_REPLIES[$id]= MIN_SENT[$id]=0 MIN_LOST[$id]=0
    done
    local span="last $SUMMARY_ROUNDS round${${SUMMARY_ROUNDS:#1}:+s}: "
    (( $#parts )) || span=
    SUMMARY_ROUNDS=0
    local -i open=0
    for id in $TARGETS; do (( OPEN_AT[$id] >= 0 )) && (( open++ )); done
    local tail="outages: $(( $#OUTAGES + open ))"
    (( open )) && tail+=" ($open ongoing)"
    nv_progress "$head $span${(j:; :)parts}${parts:+; }$tail"
}

# Why the schedule fell behind, from the round before the gap: REPLY = the cause.
skip_cause() {
    local -F late=$1
    # A probe is cut off at its bound and killed a second later: a round that took much longer
    # than that, or a wait that ended late, means the clock jumped.
    if (( ROUND_END > ROUND_START && ROUND_END - ROUND_START > TICK &&
          ROUND_SLOW_MS <= (TCP_BOUND + JOB_SLACK + 2.8) * 1000 )); then
        printf -v REPLY '%s took %.1f s, longer than its bound (the computer was too busy)' \
            "$ROUND_SLOW" $(( ROUND_SLOW_MS / 1000.0 ))
    else
        printf -v REPLY 'the computer was asleep or the run was suspended (the clock jumped %.0f s)' $late
    fi
}

skipped_text() {  # -> REPLY, empty when no round was skipped
    REPLY=
    (( SKIPPED )) || return
    local e
    local -a parts=()
    local -A bycause
    for e in $SKIPS; do (( bycause[${e#* }] += ${e%% *} )); done
    if (( ${#bycause} == 1 )); then
        REPLY="$SKIPPED round${${SKIPPED:#1}:+s} ${${SKIPPED:#1}:+were}${${(M)SKIPPED:#1}:+was} skipped because ${(k)bycause}; "
        REPLY+="${${SKIPPED:#1}:+they count}${${(M)SKIPPED:#1}:+it counts} neither way."
    else
        for e in ${(k)bycause}; do parts+=("${bycause[$e]} because $e"); done
        REPLY="$SKIPPED rounds were skipped (${(j:; :)parts}); they count neither way."
    fi
}

# ---------------------------------------------------------------------------------------------
# Analysis.

# Percentile by nearest rank over an ascending list.
pct() {  # q values...
    local q=$1; shift
    local -i n=$# i
    (( i = int(ceil(q * n)) ))
    (( i < 1 )) && i=1
    REPLY=${@[i]}
}

# Per-target statistics into ST_<field>[id].
compute_stats() {
    typeset -gA ST_SENT ST_LOST ST_RETRIED ST_HIGH ST_MIN ST_P50 ST_P95 ST_MAX ST_JIT
    local id v prev
    for id in $TARGETS; do
        local -a replies=()
        local -i sent=0 lost=0 retried=0 high=0 jn=0 jsum=0 k=0
        prev=
        for (( k = 0; k < TICKS_RUN; k++ )); do
            v=${SAMPLES[$id.$k]}
            [[ -z $v ]] && continue
            (( sent++ ))
            if [[ $v == [LR] ]]; then (( lost++ )); [[ $v == R ]] && (( retried++ )); continue; fi
            (( v >= HIGH_US )) && (( high++ ))
            replies+=($v)
            if [[ -n $prev ]]; then (( jsum += v > prev ? v - prev : prev - v, jn++ )); fi
            prev=$v
        done
        ST_SENT[$id]=$sent ST_LOST[$id]=$lost ST_RETRIED[$id]=$retried ST_HIGH[$id]=$high
        if (( $#replies )); then
            local -a sorted=(${(on)replies})
            ST_MIN[$id]=${sorted[1]} ST_MAX[$id]=${sorted[-1]}
            pct 0.5 $sorted; ST_P50[$id]=$REPLY
            pct 0.95 $sorted; ST_P95[$id]=$REPLY
            (( jn )) && ST_JIT[$id]=$(( jsum / jn ))
        fi
    done
}

# Outages still open at the end last until the end (or the stop), whatever rounds ran last.
close_open_outages() {
    local id
    for id in $TARGETS; do
        if (( OPEN_AT[$id] >= 0 )); then
            OUTAGES+=("$id ${OPEN_AT[$id]} $(( TICKS_RUN - 1 )) 1")
            OPEN_AT[$id]=-1
        fi
    done
}

# Was target id probed at some tick in [a, b]?
probed_between() {
    local id=$1
    local -i a=$2 b=$3 k
    for (( k = a; k <= b; k++ )); do (( $+SAMPLES[$id.$k] )) && return 0; done
    return 1
}

# Clusters of overlapping outages with a verdict each: CL_FIRST CL_LAST CL_DOWN CL_VERDICT CL_WHY.
cluster_outages() {
    typeset -ga CL_FIRST=() CL_LAST=() CL_DOWN=() CL_VERDICT=() CL_WHY=() CL_ONGOING=()
    local o
    local -a sorted=() w
    for o in $OUTAGES; do
        w=(${=o})
        sorted+=("${(l:9::0:)w[2]} $o")
    done
    sorted=(${(o)sorted})
    local -i n=0
    for o in $sorted; do
        w=(${=o})
        local id=${w[2]}
        local -i first=${w[3]} last=${w[4]} ongoing=${w[5]}
        if (( n > 0 && first <= CL_LAST[n] + 1 )); then
            (( last > CL_LAST[n] )) && CL_LAST[n]=$last
            [[ " ${CL_DOWN[n]} " == *" $id "* ]] || CL_DOWN[n]+=" $id"
            (( ongoing )) && CL_ONGOING[n]=1
        else
            (( n++ ))
            CL_FIRST[n]=$first CL_LAST[n]=$last CL_DOWN[n]=$id CL_ONGOING[n]=$ongoing
        fi
    done
    local -i i
    for (( i = 1; i <= n; i++ )); do
        judge ${CL_FIRST[i]} ${CL_LAST[i]} ${=CL_DOWN[i]}
        CL_VERDICT[i]=$reply[1] CL_WHY[i]=$reply[2]
    done
}

# Which side failed, from the targets down during [first, last] and those that kept answering.
# reply = (verdict explanation) with verdict local-network | internet-provider | service |
# inconclusive.
judge() {
    local -i first=$1 last=$2
    shift 2
    local -a down=($@) dns=() dnsdown=() dnsdown_names=()
    local id
    for id in dns1 dns2; do
        (( ${TARGETS[(Ie)$id]} )) && probed_between $id $first $last || continue
        dns+=($id)
        (( ${down[(Ie)$id]} )) && { dnsdown+=($id); dnsdown_names+=(${T_ADDR[$id]}) }
    done
    local -i gw_probed=0 gw_down=0 fe_down=0 fe_probed=0 relay_down=0
    probed_between gateway $first $last && gw_probed=1
    (( ${down[(Ie)gateway]} )) && gw_down=1
    probed_between front $first $last && fe_probed=1
    (( ${down[(Ie)front]} )) && fe_down=1
    (( ${down[(Ie)relay]} )) && relay_down=1
    local -i internet_down=0
    (( $#dns && $#dnsdown == $#dns )) && internet_down=1
    local svc=()
    (( fe_down )) && svc+=("the front end $NORVANE_FRONTEND_HOST")
    (( relay_down )) && svc+=("the RDP relay ${T_ADDR[relay]}:${T_PORT[relay]}")
    local gw=${T_ADDR[gateway]}
    if (( gw_down )); then
        if (( internet_down || fe_down )); then
            reply=(local-network "The default gateway $gw stopped answering together with everything beyond it: the local network (Wi-Fi or Ethernet, or the router) failed.")
        else
            reply=(inconclusive "Only the default gateway $gw stopped answering while traffic beyond it kept flowing; the router may have stopped answering pings.")
        fi
    elif (( gw_probed )); then
        if (( internet_down && (fe_down || ! fe_probed) )); then
            reply=(internet-provider "The default gateway kept answering while both public DNS resolvers${fe_down:+ and the Norvane front end} did not: the internet provider or the line beyond the router failed.")
        elif (( internet_down )); then
            reply=(inconclusive "Both public DNS resolvers stopped answering while the gateway and the Norvane front end kept answering; something between may block those resolvers.")
        elif (( $#dnsdown == 0 && $#svc )); then
            reply=(service "The local network and the internet kept working (gateway and public DNS answered) while ${(j: and :)svc} did not: the Norvane service failed.")
        elif (( $#svc )); then
            reply=(inconclusive "${(j: and :)svc} stopped answering while only some public DNS resolvers did; the cause cannot be placed.")
        else
            reply=(inconclusive "Only the public DNS resolver ${(j: and :)dnsdown_names} stopped answering; the rest of the path was fine.")
        fi
    else
        if (( internet_down && $#svc )); then
            reply=(inconclusive "Public DNS and the Norvane service stopped answering together, but with no default gateway to probe the local network and the internet provider cannot be told apart.")
        elif (( $#dnsdown == 0 && $#svc && $#dns )); then
            reply=(service "Public DNS kept answering while ${(j: and :)svc} did not: the Norvane service failed.")
        else
            reply=(inconclusive "Not enough targets answered or failed together to place the cause.")
        fi
    fi
}

# Latency fit for interactive remote desktop use: a target whose median round trip is HIGH_US
# or more has high latency; one whose median is below it but whose 95th percentile (two replies
# or more) reaches it has latency spikes. Where the latency starts is judged like an outage:
# high latency by what each stretch of the path adds to the medians (the gateway for the local
# network, the public resolvers beyond it for the provider, the service beyond those), spikes
# by which targets rose at the same ticks.
# LAT_FINDINGS: "rule\x1fclass\x1ftext" entries; LAT_VERDICT: local-network |
# internet-provider | service | inconclusive | none; LAT_WHY explains it; LAT_KIND high|spikes.
judge_latency() {
    typeset -ga LAT_FINDINGS=()
    typeset -g LAT_VERDICT=none LAT_WHY= LAT_KIND=
    local id worst= spiky= part
    local -a high=() spikes=()
    for id in $TARGETS; do
        [[ -n ${ST_P50[$id]} ]] || continue
        if (( ST_P50[$id] >= HIGH_US )); then
            high+=($id)
            if [[ -z $worst ]] || (( ST_P50[$id] > ST_P50[$worst] )); then worst=$id; fi
        elif (( ST_P95[$id] >= HIGH_US && ST_HIGH[$id] >= 2 )); then
            spikes+=($id)
            if [[ -z $spiky ]] || (( ST_P95[$id] > ST_P95[$spiky] )); then spiky=$id; fi
        fi
    done
    nv_ms_text $HIGH_US
    local limit=$REPLY
    if (( $#high )); then
        local -a parts=()
        for id in $high; do nv_ms_text ${ST_P50[$id]}; parts+=("$REPLY to ${T_NAME[$id]}"); done
        LAT_FINDINGS+=("high-latency"$'\x1f'"warn"$'\x1f'"High latency: the median round trip was ${(j:, :)parts}; interactive remote desktop use needs less than $limit.")
    fi
    if (( $#spikes )); then
        local -a parts=()
        for id in $spikes; do
            nv_ms_text ${ST_P50[$id]}; part="${T_NAME[$id]} usually answered in $REPLY"
            nv_ms_text ${ST_MAX[$id]}
            part+=" but ${ST_HIGH[$id]} of its $(( ST_SENT[$id] - ST_LOST[$id] )) replies took $limit or more (up to $REPLY)"
            parts+=($part)
        done
        LAT_FINDINGS+=("latency-spikes"$'\x1f'"warn"$'\x1f'"Latency spikes: ${(j:; :)parts}. The remote desktop stalls while they last.")
    fi
    if [[ -n $worst ]]; then
        LAT_KIND=high
        latency_side_of_medians $worst
    elif [[ -n $spiky ]]; then
        LAT_KIND=spikes
        latency_side_of_spikes $spiky
    else
        LAT_FINDINGS+=("latency-ok"$'\x1f'"ok"$'\x1f'"No high latency and no latency spikes: every median round trip stayed below $limit, and no target reached it in more than one reply in twenty.")
        return
    fi
    LAT_VERDICT=${reply[1]} LAT_WHY=${reply[2]}
}

# The lower median of the public resolvers (µs), or -1 when none answered.
resolvers_median() {
    local r
    REPLY=-1
    for r in dns1 dns2; do
        [[ -n ${ST_P50[$r]} ]] || continue
        (( REPLY < 0 || ST_P50[$r] < REPLY )) && REPLY=${ST_P50[$r]}
    done
}

# Where the high latency of target id starts: the stretch of the path that adds most of its
# median. reply = (verdict explanation).
latency_side_of_medians() {
    local id=$1 gt dt st
    local -i g=-1 d=-1 s=${ST_P50[$1]}
    [[ -n ${ST_P50[gateway]} ]] && g=${ST_P50[gateway]}
    if [[ $id == gateway ]]; then
        nv_ms_text $g
        reply=(local-network "The default gateway itself took $REPLY: the local network (Wi-Fi or Ethernet, or the router) is slow.")
        return
    fi
    if [[ ${T_KIND[$id]} == dns ]]; then
        local other=dns1
        [[ $id == dns1 ]] && other=dns2
        if [[ -n ${ST_P50[$other]} ]] && (( ST_P50[$other] < HIGH_US )); then
            reply=(inconclusive "Only the public DNS resolver ${T_ADDR[$id]} is slow while the other one is not; the cause cannot be placed.")
            return
        fi
        d=$s
    else
        resolvers_median; d=$REPLY
    fi
    (( g >= 0 )) && { nv_ms_text $g; gt=$REPLY }
    (( d >= 0 )) && { nv_ms_text $d; dt=$REPLY }
    nv_ms_text $s; st=$REPLY
    local -i local_part=$g provider=-1 service=-1 base=$(( g > 0 ? g : 0 ))
    (( d >= 0 )) && provider=$(( d - base ))
    if [[ ${T_KIND[$id]} != dns ]]; then
        (( d > base )) && base=$d
        service=$(( s - base ))
    fi
    if (( g >= 0 && local_part >= provider && local_part >= service )); then
        reply=(local-network "The default gateway already took $gt of the $st: the latency starts in the local network (Wi-Fi or Ethernet, or the router).")
    elif (( provider >= 0 && provider >= service )); then
        if (( g >= 0 )); then
            reply=(internet-provider "The default gateway answered in $gt while the public DNS resolvers took $dt: the latency starts beyond the router, with the internet provider.")
        else
            reply=(inconclusive "The public DNS resolvers took $dt, but with no default gateway to probe the local network and the internet provider cannot be told apart.")
        fi
    elif (( service >= 0 && d >= 0 )); then
        reply=(service "The ${gt:+default gateway answered in $gt and the }public DNS resolvers in $dt while ${T_NAME[$id]} took $st: the latency is added by the Norvane service.")
    else
        reply=(inconclusive "${T_NAME[$id]} took $st${gt:+ while the default gateway answered in $gt}, but with no public DNS resolver answering the internet provider and the service cannot be told apart.")
    fi
}

# Did target other rise at tick k, by at least half of what target id rose above its median?
rose_with() {  # other k rise
    local v=${SAMPLES[$1.$2]}
    [[ $v == <-> && -n ${ST_P50[$1]} ]] && (( v - ST_P50[$1] >= $3 / 2 ))
}

# Where the latency spikes of target id start: at each tick where it spiked, which targets
# nearer to this computer spiked with it. reply = (verdict explanation).
latency_side_of_spikes() {
    local id=$1 key r
    local -i k n=0 at_gw=0 at_dns=0 rise
    for key in ${(k)SAMPLES}; do
        [[ $key == $id.* ]] || continue
        local v=${SAMPLES[$key]}
        [[ $v == <-> ]] && (( v >= HIGH_US )) || continue
        k=${key#$id.}
        rise=$(( v - ST_P50[$id] ))
        (( n++ ))
        if [[ $id != gateway ]] && rose_with gateway $k $rise; then (( at_gw++ )); continue; fi
        if [[ ${T_KIND[$id]} != dns ]]; then
            for r in dns1 dns2; do rose_with $r $k $rise && { (( at_dns++ )); break }; done
        fi
    done
    local of="in $at_gw of its $n spikes"
    if [[ $id == gateway ]] || (( 2 * at_gw > n )); then
        [[ $id == gateway ]] && of="itself"
        reply=(local-network "The default gateway spiked $of at the same time: the latency spikes start in the local network (Wi-Fi or Ethernet, or the router).")
    elif [[ ${T_KIND[$id]} == dns ]] && [[ -n ${ST_P50[gateway]} ]]; then
        reply=(internet-provider "The default gateway stayed steady while the public DNS resolver ${T_ADDR[$id]} spiked: the latency spikes start beyond the router, with the internet provider.")
    elif (( 2 * at_dns > n )) && [[ -n ${ST_P50[gateway]} ]]; then
        reply=(internet-provider "The public DNS resolvers spiked with ${T_NAME[$id]} in $at_dns of its $n spikes while the default gateway stayed steady: the latency spikes start beyond the router, with the internet provider.")
    elif [[ ${T_KIND[$id]} != dns && -n ${ST_P50[gateway]} ]] && { [[ -n ${ST_P50[dns1]} ]] || [[ -n ${ST_P50[dns2]} ]] }; then
        reply=(service "The default gateway and the public DNS resolvers stayed steady while ${T_NAME[$id]} spiked: the latency spikes are added by the Norvane service.")
    else
        reply=(inconclusive "Not enough targets were probed along with ${T_NAME[$id]} to place the cause of its spikes.")
    fi
}

verdict_words() {
    case $1 in
        local-network) REPLY="the local network" ;;
        internet-provider) REPLY="the internet provider" ;;
        service) REPLY="the Norvane service" ;;
        inconclusive) REPLY="inconclusive" ;;
        none) REPLY="no outage" ;;
    esac
}

# ---------------------------------------------------------------------------------------------
# Report.

chart() {  # id
    local id=$1
    local -i n=$TICKS_RUN
    (( n >= 1 )) || return
    local -i W=920 H=170 L=56 R=12 T=10 B=26
    local -i PW=$(( W - L - R )) PH=$(( H - T - B ))
    local -i cols=$(( n < 900 ? n : 900 ))
    local -F per=$(( n / (cols * 1.0) ))
    local -i top=${ST_MAX[$id]:-1000}
    if (( ${ST_P95[$id]:-0} > 0 && top > 3 * ST_P95[$id] )); then top=$(( 2 * ST_P95[$id] )); fi
    nv_nice_ceil $top
    local -i ymax=$REPLY
    local -F xstep=$(( PW / (cols > 1 ? cols - 1.0 : 1.0) ))
    local piece
    nv_esc "${T_NAME[$id]}"
    print -r -- "<svg viewBox=\"0 0 $W $H\" width=\"$W\" height=\"$H\" role=\"img\" aria-label=\"Latency of $REPLY over time\" data-target=\"$id\">"
    # Outages first, so that the line is drawn over them.
    local o from to
    local -a w
    for o in $OUTAGES; do
        w=(${=o})
        [[ ${w[1]} == $id ]] || continue
        local -F x1=$(( L + (w[2] / per) * xstep )) x2=$(( L + ((w[3] + 1) / per) * xstep ))
        (( x2 > L + PW )) && x2=$(( L + PW ))
        (( x2 - x1 < 2 )) && x2=$(( x1 + 2 ))
        clock_of ${w[2]}; from=$REPLY
        outage_end ${w[3]} ${w[4]}; to=$REPLY
        outage_length ${w[2]} ${w[3]} ${w[4]}
        printf '<rect class="outage" x="%.1f" y="%d" width="%.1f" height="%d"><title>Outage %s to %s (%s)</title></rect>\n' \
            $x1 $T $(( x2 - x1 )) $PH $from $to $REPLY
    done
    local g
    for g in 0 0.5 1; do
        local -F gy=$(( T + PH - g * PH ))
        printf '<line class="grid" x1="%d" y1="%.1f" x2="%d" y2="%.1f"/><text x="%d" y="%.1f" text-anchor="end">%g ms</text>\n' \
            $L $gy $(( L + PW )) $gy $(( L - 6 )) $(( gy + 4 )) $(( g * ymax / 1000.0 ))
    done
    local path= lost= dots= v
    local -i pen=0 c
    local -F px=0 py=0
    for (( c = 0; c < cols; c++ )); do
        local -i a=$(( int(c * per) )) b=$(( int((c + 1) * per) - 1 ))
        (( b < a )) && b=a
        local -i sum=0 cnt=0 anylost=0 j=0
        for (( j = a; j <= b && j < n; j++ )); do
            v=${SAMPLES[$id.$j]}
            [[ -z $v ]] && continue
            if [[ $v == [LR] ]]; then anylost=1; else (( sum += v, cnt++ )); fi
        done
        local -F x=$(( L + c * xstep ))
        if (( anylost )); then
            printf -v piece 'M%.1f %dv-9' $x $(( T + PH ))
            lost+=$piece
        fi
        if (( cnt )); then
            local -F val=$(( sum / cnt ))
            (( val > ymax )) && val=$ymax
            local -F y=$(( T + PH - val * PH / ymax ))
            if (( pen )); then printf -v piece 'L%.1f %.1f' $x $y; else printf -v piece 'M%.1f %.1f' $x $y; fi
            path+=$piece
            (( pen++ ))
            px=$x py=$y
        else
            # A reply between two gaps has no line of its own: show it as a dot.
            (( pen == 1 )) && { printf -v piece '<circle class="dot" cx="%.1f" cy="%.1f" r="2.5"/>' $px $py; dots+=$piece }
            pen=0
        fi
    done
    (( pen == 1 )) && { printf -v piece '<circle class="dot" cx="%.1f" cy="%.1f" r="2.5"/>' $px $py; dots+=$piece }
    [[ -n $path ]] && print -r -- "<path class=\"line\" d=\"$path\"/>"
    [[ -n $dots ]] && print -r -- $dots
    [[ -n $lost ]] && print -r -- "<path class=\"lost\" d=\"$lost\"><title>Lost probes</title></path>"
    local first mid last
    clock_of 0; first=$REPLY
    clock_of $(( n / 2 )); mid=$REPLY
    clock_of $(( n - 1 )); last=$REPLY
    printf '<text x="%d" y="%d">%s</text><text x="%d" y="%d" text-anchor="middle">%s</text><text x="%d" y="%d" text-anchor="end">%s</text>\n' \
        $L $(( H - 8 )) $first $(( L + PW / 2 )) $(( H - 8 )) $mid $(( L + PW )) $(( H - 8 )) $last
    print -r -- "</svg>"
}

ms_cell() {  # µs [text when there is no value]
    if [[ -n $1 ]]; then nv_ms_text $1; print -rn -- "<td>$REPLY</td>"
    else print -rn -- "<td>${2:-no reply}</td>"; fi
}

report_summary() {
    STOP_AT=$EPOCHREALTIME
    close_open_outages
    compute_stats
    cluster_outages
    judge_latency
    local -A total
    local -i i
    for (( i = 1; i <= $#CL_FIRST; i++ )); do
        (( total[${CL_VERDICT[i]}] += CL_LAST[i] - CL_FIRST[i] + 1 ))
    done
    if (( $#CL_FIRST == 0 )); then
        VERDICT=none
    else
        # The side that failed longest; sides that failed equally long leave it open.
        local k
        local -i most=0
        for k in ${(k)total}; do (( total[$k] > most )) && most=${total[$k]}; done
        local -a longest=()
        for k in ${(ok)total}; do (( total[$k] == most )) && longest+=($k); done
        if (( $#longest == 1 )); then VERDICT=${longest[1]}; else VERDICT=inconclusive; TIED=1; fi
    fi
    verdict_words $VERDICT
    if [[ $VERDICT == none ]]; then
        NV_SUMMARY_CLASS=ok
        NV_SUMMARY="No outage seen in $TICKS_RUN probe rounds."
    else
        NV_SUMMARY_CLASS=fail
        NV_SUMMARY="$#CL_FIRST outage(s); verdict: $REPLY."
    fi
    if [[ $LAT_VERDICT != none ]]; then
        [[ $NV_SUMMARY_CLASS == ok ]] && NV_SUMMARY_CLASS=warn
        local what="High latency"
        [[ $LAT_KIND == spikes ]] && what="Latency spikes"
        if [[ $LAT_VERDICT == inconclusive ]]; then
            NV_SUMMARY+=" $what; where they start cannot be placed."
        else
            verdict_words $LAT_VERDICT
            NV_SUMMARY+=" $what, starting in $REPLY."
        fi
    fi
    nv_progress "Summary: $NV_SUMMARY"
}

report_body() {
    local id i
    verdict_words $VERDICT
    print -rn -- "<p class=\"verdict\" data-verdict=\"$VERDICT\"><strong>Verdict: "; nv_t $REPLY; print -r -- "</strong></p>"
    if [[ $VERDICT == none ]]; then
        print -rn -- '<p>'; nv_t "Every target that was probed answered without a sustained outage (an outage opens after $OPEN_AFTER lost probes in a row and closes after $CLOSE_AFTER replies in a row)."; print -r -- '</p>'
    elif (( TIED )); then
        print -rn -- '<p>'; nv_t "The outages point to different sides for equally long: the cause cannot be placed. Each outage is judged on its own below."; print -r -- '</p>'
    elif (( $#CL_FIRST > 1 )); then
        print -rn -- '<p>'; nv_t "The verdict is the side that failed for the longest time; each outage is judged on its own below."; print -r -- '</p>'
    else
        print -rn -- '<p>'; nv_t ${CL_WHY[1]}; print -r -- '</p>'
    fi
    local plan
    if (( INDEFINITE )); then plan="until stopped"; else nv_hms $RUN_SECONDS; plan="for $REPLY"; fi
    print -rn -- '<p class="meta">'; nv_t "Probed every $TICK s $plan: $TICKS_RUN rounds."
    skipped_text
    [[ -n $REPLY ]] && nv_t " $REPLY"
    print -r -- '</p>'

    print -r -- '<h2 id="latency">Latency</h2>'
    local f
    for f in $LAT_FINDINGS; do
        local -a fx=("${(@ps:\x1f:)f}")
        print -rn -- "<p class=\"finding ${fx[2]}\" data-rule=\"${fx[1]}\">"; nv_t ${fx[3]}; print -r -- '</p>'
    done
    if [[ $LAT_VERDICT != none ]]; then
        verdict_words $LAT_VERDICT
        print -rn -- "<p data-latency=\"$LAT_VERDICT\"><strong>Where the latency starts: "; nv_t $REPLY; print -rn -- "</strong> "
        nv_t $LAT_WHY; print -r -- '</p>'
    fi
    nv_ms_text $HIGH_US
    print -rn -- '<p class="meta">'; nv_t "The limit of $REPLY is Microsoft's guidance for remote desktops (Azure Virtual Desktop): the round trip from the client's network to the service should be less than that."; print -r -- '</p>'

    print -r -- '<h2>Targets</h2><table class="stats"><tr><th>Target</th><th>Sent</th><th>Lost</th><th>Loss</th><th>Min</th><th>Median</th><th>95th pct.</th><th>Max</th><th>Jitter</th></tr>'
    for id in $TARGETS; do
        print -rn -- "<tr data-target=\"$id\"><td>"; nv_t ${T_NAME[$id]}
        method_text $id
        print -rn -- '<div class="detail">'; nv_t $REPLY
        [[ -n ${T_WHY[$id]} ]] && nv_t " (${T_WHY[$id]})"
        (( ST_RETRIED[$id] )) && nv_t "; ${ST_RETRIED[$id]} of the lost probes connected only after the handshake was sent again"
        print -rn -- '</div></td>'
        if (( ST_SENT[$id] == 0 )); then
            local why="Not run"
            [[ $id == relay ]] && why="Not run: no active session"
            [[ $id == gateway ]] && why="Not run: no default gateway found"
            print -r -- "<td colspan=\"8\">${why}</td></tr>"
            continue
        fi
        print -rn -- "<td>${ST_SENT[$id]}</td><td>${ST_LOST[$id]}</td>"
        printf '<td>%.1f%%</td>' $(( ST_LOST[$id] * 100.0 / ST_SENT[$id] ))
        ms_cell "${ST_MIN[$id]}"; ms_cell "${ST_P50[$id]}"; ms_cell "${ST_P95[$id]}"; ms_cell "${ST_MAX[$id]}"
        # Jitter needs two replies.
        if [[ -n ${ST_MIN[$id]} ]]; then ms_cell "${ST_JIT[$id]}" unknown; else ms_cell ""; fi
        print -r -- '</tr>'
    done
    print -r -- '</table>'
    local retry="a connect of 1 s or more that took at least $RETRY_GAP s longer than the same round's pings"
    [[ $NV_OS == linux ]] && nv_have ss && retry="the system's own count of the connection's retransmissions (ss)"
    print -rn -- '<p class="meta">'; nv_t "A ping waits $PING_WAIT s for its reply; a TCP connect may take $TCP_BOUND s. Loss counts pings with no reply within $PING_WAIT s, connections not made within $TCP_BOUND s, and connections made only after their first handshake packet was lost and sent again a second later (told by $retry). Replies that come late count as latency, not as loss. Median and 95th percentile are by nearest rank over the replies; jitter is the mean change between consecutive replies."; print -r -- '</p>'

    print -r -- '<h2>Outages</h2>'
    if (( $#CL_FIRST == 0 )); then
        print -r -- '<p>None.</p>'
    else
        print -r -- '<table class="stats text" id="outages"><tr><th>From</th><th>To</th><th>Length</th><th>Not answering</th><th>Verdict</th></tr>'
        for (( i = 1; i <= $#CL_FIRST; i++ )); do
            local -a names=()
            local d=
            for d in ${=CL_DOWN[i]}; do names+=(${T_NAME[$d]}); done
            outage_length ${CL_FIRST[i]} ${CL_LAST[i]} ${CL_ONGOING[i]}
            local len=$REPLY
            (( CL_ONGOING[i] )) && len+=" (still ongoing at the ${${NV_STOPPED:#0}:+stop}${${(M)NV_STOPPED:#0}:+end})"
            clock_of ${CL_FIRST[i]}
            print -rn -- "<tr data-verdict=\"${CL_VERDICT[i]}\"><td>$REPLY</td><td>"
            outage_end ${CL_LAST[i]} ${CL_ONGOING[i]}
            print -rn -- "$REPLY</td><td>"
            nv_t $len; print -rn -- '</td><td>'; nv_t ${(j:, :)names}; print -rn -- '</td><td>'
            verdict_words ${CL_VERDICT[i]}
            print -rn -- "<strong>"; nv_t $REPLY; print -rn -- "</strong><div class=\"detail\">"; nv_t ${CL_WHY[i]}
            print -r -- '</div></td></tr>'
        done
        print -r -- '</table>'
    fi

    print -r -- '<h2>Latency over time</h2>'
    print -rn -- '<p class="meta">'; nv_t "Each line is the reply time of one target; red marks at the bottom are lost probes and shaded bands are outages."; print -r -- '</p>'
    for id in $TARGETS; do
        (( ST_SENT[$id] )) || continue
        print -rn -- '<h3>'; nv_t ${T_NAME[$id]}; print -r -- '</h3>'
        chart $id
    done

    if (( $#EVENTS )); then
        print -r -- '<h2>Events</h2><ul>'
        local e
        for e in $EVENTS; do print -rn -- '<li>'; nv_t $e; print -r -- '</li>'; done
        print -r -- '</ul>'
    fi
}

# ---------------------------------------------------------------------------------------------

main() {
    local -a resolvers=(${=NORVANE_DNS_RESOLVERS})
    local -i r=0
    local a id
    for a in $resolvers[1,2]; do
        (( r++ ))
        if nv_is_ip $a; then
            add_target dns$r dns "Public DNS $a" "DNS $a" icmp $a
        else
            nv_progress "Ignoring the DNS resolver setting \"$a\": not an address."
        fi
    done
    nv_find_gateway
    add_target gateway gateway "Default gateway${NV_GATEWAY:+ $NV_GATEWAY}" gateway icmp "$NV_GATEWAY"
    local front_method=tcp
    [[ $NORVANE_FRONTEND_PROBE == icmp ]] && front_method=icmp
    if nv_is_host $NORVANE_FRONTEND_HOST && nv_is_port $NORVANE_FRONTEND_PORT; then
        add_target front front "Norvane front end $NORVANE_FRONTEND_HOST" "front end" $front_method "" $NORVANE_FRONTEND_PORT
        T_ACTIVE[front]=1
        if nv_resolve $NORVANE_FRONTEND_HOST; then
            FRONT_ADDR=${NV_ADDRS[1]} FRONT_RESOLVED_AT=0 T_ADDR[front]=$FRONT_ADDR
        fi
    else
        nv_progress "The front end setting \"$NORVANE_FRONTEND_HOST:$NORVANE_FRONTEND_PORT\" is not a host and port; not probed."
    fi
    local relay_method=tcp
    [[ $NORVANE_RELAY_PROBE == icmp ]] && relay_method=icmp
    add_target relay relay "RDP relay" relay $relay_method
    nv_start 5 $NV_TMP/discover discover && { nv_wait $REPLY; apply_discovery $NV_TMP/discover }

    if (( INDEFINITE )); then
        nv_progress "Probing every $TICK s until stopped."
    else
        nv_hms $RUN_SECONDS
        nv_progress "Probing every $TICK s for $REPLY (until $(strftime '%H:%M:%S' $(( EPOCHSECONDS + RUN_SECONDS ))))."
    fi
    for id in $TARGETS; do
        method_text $id
        if (( T_ACTIVE[$id] )); then
            local shown=${T_NAME[$id]}
            [[ -n ${T_ADDR[$id]} && $shown != *${T_ADDR[$id]}* ]] && shown+=" (${T_ADDR[$id]})"
            nv_progress "  $shown: $REPLY"
        elif [[ $id == relay ]]; then
            nv_progress "  RDP relay: none yet (no active session); looked for every $(( DISCOVER_EVERY * TICK )) s"
        elif [[ $id == gateway ]]; then
            nv_progress "  Default gateway: not found; looked for every $(( DISCOVER_EVERY * TICK )) s"
        fi
    done

    T0=$EPOCHREALTIME
    local -i k=0 j=0 behind=0 missed=0
    local -F due=0 now=0
    while (( INDEFINITE || k <= TOTAL_TICKS )); do
        due=$(( T0 + k * TICK )) now=$EPOCHREALTIME
        if (( now < due )); then
            zselect -t $(( int(ceil((due - now) * 100)) ))
        elif (( now > due + TICK )); then
            # Asleep or stalled: the missed rounds stay empty and the schedule resumes on its grid.
            behind=$(( int((now - T0) / TICK) ))
            (( ! INDEFINITE && behind > TOTAL_TICKS + 1 )) && behind=$(( TOTAL_TICKS + 1 ))
            skip_cause $(( now - due ))
            missed=$(( behind - k ))
            (( SKIPPED += missed ))
            SKIPS+=("$missed $REPLY")
            event "Skipped $missed round${${missed:#1}:+s}: $REPLY."
            (( PENDING >= 0 )) && finish_round $PENDING
            k=$behind
            continue
        fi
        run_tick $k
        (( k % SUMMARY_EVERY == 0 )) && summary_line
        (( k++ ))
    done
    (( PENDING >= 0 )) && finish_round $PENDING
    (( SUMMARY_ROUNDS )) && summary_line
}

nv_main main
