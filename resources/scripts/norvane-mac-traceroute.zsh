#!/bin/zsh -f
# Trace Route: hop-by-hop trace to the Norvane front end, the latest known RDP relay and the
# default gateway, with reverse names, loss and round-trip times per hop and what they mean.
# Leaves an HTML report on the Desktop.
emulate -R zsh
unalias -m '*' 2>/dev/null
unfunction -m '*' 2>/dev/null
source "${0:A:h}/norvane-common.zsh" || { print -r -- "Cannot load ${0:A:h}/norvane-common.zsh" >&2; exit 1 }

nv_init NorvaneTraceRoute_ "Norvane Trace Route"
(( $# )) && nv_progress "Ignoring arguments: this trace takes none."
NV_DEADLINE=$(( NV_STARTED + NORVANE_TRACE_BUDGET ))

# Probes per hop go out in rounds of one probe per hop, a second or more apart: routers limit
# their replies to about one a second after a short burst, so probes sent together read as loss.
# Ten per hop (as mtr's report mode sends) tell random loss from chance. When they show loss
# that they cannot place, more rounds follow while the time allows, up to MAX_ROUNDS.
typeset -ri ROUNDS=10 MAX_ROUNDS=60 WAIT=2 SILENT_STOP=6 PATH_BOUND=75 LOOP_STOP=3
typeset -rF ROUND_GAP=1.0
# Beyond the gap: a round's probes leave over some milliseconds in a random order, and a router
# that allows one reply a second refuses one that comes a little early.
typeset -rF ROUND_MARGIN=0.1
typeset -ri RESERVE=30            # seconds kept for each path still to trace when one takes more
typeset -ri JUMP_US=25000         # a latency rise worth naming
typeset -ri LOCAL_LINK_US=20000   # a local link (Ethernet or Wi-Fi) answers within a few ms
typeset -rF SURE=0.9              # how sure the counts must make a place before it is named

# Paths: P_IDS in order; per path P_NAME P_ADDR P_PORT P_STATE (pending|skipped|traced) P_WHY,
# P_REACHED, P_ERROR, P_STOPPED, P_NHOPS; per hop H_ADDRS[p.n] H_RTTS[p.n] H_SENT[p.n] H_LOST[p.n]
# H_FLAGS[p.n]; reverse names in RNAME[address].
typeset -a P_IDS=()
typeset -A P_NAME P_ADDR P_PORT P_STATE P_WHY P_REACHED P_ERROR P_STOPPED P_NHOPS P_TCP P_NOTE
typeset -A P_ROUNDS P_LOOP P_DONE P_SHORT P_SILENT P_MORE
typeset -A H_ADDRS H_RTTS H_SENT H_LOST H_FLAGS RNAME
typeset -A FINDINGS              # p -> findings joined by \x1e, each "rule\x1fclass\x1ftext"

add_path() {  # id name address port [why not traced]
    P_IDS+=($1)
    P_NAME[$1]=$2 P_ADDR[$1]=$3 P_PORT[$1]=$4 P_NHOPS[$1]=0
    if [[ -n $5 ]]; then P_STATE[$1]=skipped P_WHY[$1]=$5; else P_STATE[$1]=pending; fi
}

finding() {  # path rule class text
    # The text may quote the trace tool: its separators must not start another finding or field.
    local entry="$2"$'\x1f'"$3"$'\x1f'"${4//[$'\x1e\x1f']/ }"
    FINDINGS[$1]+=${FINDINGS[$1]:+$'\x1e'}$entry
}

# ---------------------------------------------------------------------------------------------
# Tracing.

typeset TOOL=
if nv_have traceroute; then TOOL=traceroute
elif nv_have tracepath; then TOOL=tracepath; fi

# What the trace tool said besides hops, kept for the report: its control characters (the
# findings' separators among them) become spaces, and it is kept to a readable length.
tool_said() {  # path line
    local said=${2//[[:cntrl:]]/ }
    (( ${#P_ERROR[$1]} < 400 )) || return
    P_ERROR[$1]+=${P_ERROR[$1]:+; }${said[1,200]}
}

# The wait given to traceroute. Linux's modern traceroute also stops waiting for a hop at a few
# times the round trip of an answer from that hop or a later one, so a router slow to make its
# reply (they make their own replies last) would read as lost: there, the stated wait alone.
typeset TRACE_WAIT=$WAIT
trace_wait_setting() {
    [[ $TOOL == traceroute && $NV_OS != macos ]] || return
    nv_tmpname version
    local out=$REPLY
    nv_run 3 $out traceroute --version
    nv_slurp $out
    zf_rm -f $out
    [[ $REPLY == *"Modern traceroute for Linux"* ]] && TRACE_WAIT="$WAIT,0,0"
}

# One line of traceroute output into the hop tables of path p.
parse_traceroute_line() {
    local p=$1 line=$2
    local -a tok=(${=line})
    [[ ${tok[1]} == <1-> ]] || {
        [[ $line == traceroute* || -z ${line//[[:space:]]/} || ${P_ERROR[$p]} == *$line* ]] ||
            tool_said $p $line
        return 1
    }
    local -i n=${tok[1]} i
    local key=$p.$n cur= t
    local -a addrs=() rtts=()
    local -i sent=0 lost=0
    local flags=
    for (( i = 2; i <= $#tok; i++ )); do
        t=${tok[i]}
        if [[ $t == '*' ]]; then (( sent++, lost++ ))
        elif nv_is_ip $t; then cur=$t; (( ${addrs[(Ie)$t]} )) || addrs+=($t)
        elif [[ $t == [0-9]##(.[0-9]##|) && ${tok[i+1]} == ms ]]; then
            rtts+=($(( int(t * 1000) ))); (( sent++, i++ ))
        elif [[ $t == '!'* ]]; then flags+=${flags:+ }$t
        elif [[ $t == \(*\) ]]; then :   # a name in parentheses when -n was not honoured
        fi
    done
    # Rounds add up.
    local a
    for a in $addrs; do [[ " ${H_ADDRS[$key]} " == *" $a "* ]] || H_ADDRS[$key]+=${H_ADDRS[$key]:+ }$a; done
    (( $#rtts )) && H_RTTS[$key]+=${H_RTTS[$key]:+ }${(j: :)rtts}
    (( H_SENT[$key] += sent, H_LOST[$key] += lost ))
    [[ -n $flags && " ${H_FLAGS[$key]} " != *" $flags "* ]] && H_FLAGS[$key]+=${H_FLAGS[$key]:+ }$flags
    (( n > P_NHOPS[$p] )) && P_NHOPS[$p]=$n
    REPLY=$n
}

# One line of tracepath output: a single probe of one hop.
parse_tracepath_line() {
    local p=$1 line=$2
    [[ $line == (#b)[[:space:]]#(<1->)[?:]*  ]] || {
        [[ $line == *(Resume|pmtu)* || -z ${line//[[:space:]]/} ]] || tool_said $p $line
        return 1
    }
    local -i n=$match[1]
    [[ $line == *LOCALHOST* ]] && return 1
    local key=$p.$n
    local -a tok=(${=line})
    (( H_SENT[$key]++ ))
    if [[ $line == *"no reply"* ]]; then
        (( H_LOST[$key]++ ))
    else
        local t
        for t in $tok[2,-1]; do
            if nv_is_ip $t; then [[ " ${H_ADDRS[$key]} " == *" $t "* ]] || H_ADDRS[$key]+=${H_ADDRS[$key]:+ }$t
            elif [[ $t == (#b)([0-9.]##)ms ]]; then H_RTTS[$key]+=${H_RTTS[$key]:+ }$(( int(match[1] * 1000) ))
            fi
        done
    fi
    (( n > P_NHOPS[$p] )) && P_NHOPS[$p]=$n
    REPLY=$n
}

hop_text() {  # p n -> REPLY
    local key=$1.$2 r
    local -a parts=()
    [[ -n ${H_ADDRS[$key]} ]] && parts+=(${H_ADDRS[$key]}) || parts+=("no reply")
    for r in ${=H_RTTS[$key]}; do nv_ms_text $r; parts+=($REPLY); done
    (( H_LOST[$key] )) && [[ -n ${H_ADDRS[$key]} ]] && parts+=("${H_LOST[$key]} of ${H_SENT[$key]} lost")
    [[ -n ${H_FLAGS[$key]} ]] && parts+=(${H_FLAGS[$key]})
    REPLY=${(j:  :)parts}
}

trace_path() {
    local p=$1 addr=${P_ADDR[$1]}
    local label="Trace to ${P_NAME[$p]}"
    [[ ${P_NAME[$p]} == *$addr* ]] || label+=" ($addr)"
    local -F left=$(( NV_DEADLINE - EPOCHREALTIME ))
    local -i paths_left=0
    local q
    for q in ${P_IDS[${P_IDS[(i)$p]},-1]}; do [[ ${P_STATE[$q]} == pending ]] && (( paths_left++ )); done
    local -F bound=$(( left / paths_left - 6 ))
    (( bound > PATH_BOUND )) && bound=$PATH_BOUND
    if (( bound < 3 )); then
        P_STATE[$p]=skipped P_WHY[$p]="time budget used up"
        nv_progress "$label: not run (time budget used up)"
        return
    fi
    P_STATE[$p]=traced
    local -F path_end=$(( EPOCHREALTIME + bound ))
    local -a cmd
    if [[ $TOOL == traceroute ]]; then
        cmd=(traceroute -n -q 1 -w $TRACE_WAIT)
        if nv_is_ipv6 $addr; then
            if [[ $NV_OS == macos ]]; then cmd[1]=traceroute6; else cmd+=(-6); fi
        fi
    else
        cmd=(tracepath -n)
    fi
    nv_progress "$label: starting (${cmd[1]}, up to $NORVANE_TRACE_MAX_HOPS hops${${TOOL:#tracepath}:+, $ROUNDS probes per hop})"
    trace_round $p 1 $NORVANE_TRACE_MAX_HOPS $path_end $cmd
    local -i r=1 ran=1 n
    local -F took=$TRACE_ROUND_S end
    # Later rounds go as far as the first one found anything, one silent hop beyond.
    # A run of silent hops ends the first round only: the hops before them are probed again.
    if [[ $TOOL == traceroute && ( -z ${P_STOPPED[$p]} || -n ${P_SILENT[$p]} ) && -z ${P_LOOP[$p]} ]]; then
        local -i upto=${P_NHOPS[$p]} last=0 i
        for (( i = upto; i >= 1; i-- )); do [[ -n ${H_ADDRS[$p.$i]} ]] && { last=$i; break }; done
        n=${P_NHOPS[$p]}
        [[ " ${H_ADDRS[$p.$n]} " == *" $addr "* ]] || upto=$(( last + 1 ))
        (( upto > NORVANE_TRACE_MAX_HOPS )) && upto=$NORVANE_TRACE_MAX_HOPS
        (( upto < 1 )) && upto=1
        # Rounds beyond the planned ones may use the time up to what the paths still to trace
        # need.
        local -F more_end=$(( NV_DEADLINE - 8 - RESERVE * (paths_left - 1) ))
        (( more_end < path_end )) && more_end=$path_end
        for (( r = 2; r <= MAX_ROUNDS; r++ )); do
            end=$path_end
            if (( r > ROUNDS )); then
                path_settled $p && break
                (( r == ROUNDS + 1 )) && nv_progress "  the first $ROUNDS rounds leave the loss they show unsettled: more rounds while the time allows"
                end=$more_end
            fi
            # Measured from the round's last probe, so that no hop is probed sooner than that.
            local -F gap=$(( TRACE_ROUND_LAST + ROUND_GAP + ROUND_MARGIN - EPOCHREALTIME ))
            (( gap > 0.01 )) && zselect -t $(( int(ceil(gap * 100)) ))
            if (( end - EPOCHREALTIME < took + 1 )); then
                if (( r <= ROUNDS )); then P_SHORT[$p]="only $(( r - 1 )) of $ROUNDS rounds fitted in the time left"
                else P_MORE[$p]="cut"; fi
                break
            fi
            shuffled_round $p $r $upto $end $cmd
            took=$TRACE_ROUND_S ran=$r
            (( r > ROUNDS )) && [[ ${P_MORE[$p]} != cut ]] && P_MORE[$p]=more
            (( TRACE_ROUND_RC == 124 )) && { P_SHORT[$p]="round $r was cut off at the time bound"; break }
            # The destination answered nearer than the first round saw: no probe beyond it.
            # Not found yet, and the farthest hop probed answered: the first round was cut short
            # by lost probes, so look one hop further.
            dest_hop $p
            if (( REPLY )); then
                (( REPLY < upto )) && upto=$REPLY
            elif [[ -n ${H_ADDRS[$p.$upto]} ]] && (( upto < NORVANE_TRACE_MAX_HOPS )); then
                (( upto++ ))
            fi
            if (( r % 5 == 0 )); then
                if (( r <= ROUNDS )); then nv_progress "  $r of $ROUNDS rounds done"; else nv_progress "  $r rounds done"; fi
            fi
        done
    fi
    P_ROUNDS[$p]=$ran
    drop_beyond_destination $p
    n=${P_NHOPS[$p]}
    (( n > 0 )) && [[ " ${H_ADDRS[$p.$n]} " == *" $addr "* ]] && P_REACHED[$p]=1

    reverse_names $p
    if (( ! P_REACHED[$p] )); then
        nv_tcp_check $addr ${P_PORT[$p]} 4
        P_TCP[$p]="$NV_TCP ${NV_TCP_US:-0} $NV_TCP_WHY"
    fi
    analyse $p
    P_DONE[$p]=1
    local -a found=("${(@ps:\x1e:)FINDINGS[$p]}")
    local -a first=("${(@ps:\x1f:)found[1]}")
    local how="destination not reached"
    (( P_REACHED[$p] )) && how="reached in $n hop${${n:#1}:+s}"
    nv_progress "$label: $how; ${first[3]}"
}

# One run of the trace tool over path p: round ROUND, up to MAXHOPS hops, ending by PATHEND.
# The first round shows each hop and stops early at a run of silent hops or a loop.
# TRACE_ROUND_RC / TRACE_ROUND_S / TRACE_ROUND_T0 / TRACE_ROUND_LAST: how it ended, how long it
# took, its start, when its last probe may have left.
typeset -gi TRACE_ROUND_RC=0
typeset -gF TRACE_ROUND_S=0 TRACE_ROUND_T0=0 TRACE_ROUND_LAST=0
trace_round() {
    local p=$1 out line
    local -i round=$2 maxhops=$3
    local -F pathend=$4
    shift 4
    local -a cmd=("$@")
    cmd+=(-m $maxhops ${P_ADDR[$p]})
    nv_tmpname trace; out=$REPLY
    : >| $out
    TRACE_ROUND_T0=$EPOCHREALTIME
    local -F bound=$(( pathend - EPOCHREALTIME ))
    if ! nv_start $bound $out $cmd; then
        TRACE_ROUND_RC=125 TRACE_ROUND_S=0
        (( round == 1 )) && P_STOPPED[$p]="not started: time budget used up"
        return
    fi
    local pid=$REPLY
    local -i done_lines=0 silent=0 last_hop=0 finished=0 n repeats=0
    local -a lines
    local -A seen_at
    while (( ! finished )); do
        kill -0 $pid 2>/dev/null || finished=1
        (( finished )) || zselect -t 25
        local content=${mapfile[$out]}
        # Only complete lines count; the last one may still be growing.
        lines=("${(@f)content}")
        local -i complete=$#lines
        if [[ $content == *$'\n' ]]; then
            (( complete-- ))  # the empty piece after the last line feed is no line
        elif (( ! finished )); then
            (( complete-- ))  # the last line may still be growing
        fi
        [[ -z $content ]] && complete=0
        while (( done_lines < complete )); do
            (( done_lines++ ))
            line=${lines[done_lines]}
            if [[ $TOOL == traceroute ]]; then parse_traceroute_line $p $line || continue
            else parse_tracepath_line $p $line || continue; fi
            n=$REPLY
            [[ $TOOL == tracepath ]] && (( n == last_hop )) && continue
            last_hop=$n
            (( round == 1 )) || continue
            hop_text $p $n
            nv_progress "  hop $n: $REPLY"
            if [[ -z ${H_ADDRS[$p.$n]} ]]; then (( silent++ )); else silent=0; fi
            # An address that answers again further on, past a different one: a loop.
            local a
            for a in ${=H_ADDRS[$p.$n]}; do
                if [[ -n ${seen_at[$a]} ]] && (( n - seen_at[$a] >= 2 )); then
                    (( repeats++ ))
                    [[ -z ${P_LOOP[$p]} ]] && P_LOOP[$p]="${seen_at[$a]} $n $a"
                elif [[ -z ${seen_at[$a]} ]]; then
                    seen_at[$a]=$n
                fi
            done
            if (( silent >= SILENT_STOP )); then
                kill -TERM $pid 2>/dev/null
                P_STOPPED[$p]="stopped after $SILENT_STOP hops in a row gave no reply" P_SILENT[$p]=1
                nv_progress "  $SILENT_STOP hops in a row gave no reply; stopping this trace."
                finished=1
                break
            fi
            if (( repeats >= LOOP_STOP )); then
                kill -TERM $pid 2>/dev/null
                nv_progress "  the path goes round in a loop; stopping this trace."
                finished=1
                break
            fi
        done
    done
    nv_wait $pid
    TRACE_ROUND_RC=$NV_RC
    TRACE_ROUND_S=$(( EPOCHREALTIME - TRACE_ROUND_T0 )) TRACE_ROUND_LAST=$EPOCHREALTIME
    (( round == 1 && NV_RC == 124 )) && P_STOPPED[$p]="cut off after ${bound%.*} s"
    (( NV_RC == 127 )) && P_ERROR[$p]="${cmd[1]} could not be started"
    zf_rm -f $out
}

# A round after the first: one probe per hop, each its own run of the tool (-f N -m N), sent in
# a random order a few milliseconds apart, so that no periodic pattern on the wire (every third
# packet lost, say) lines up with the hops. Same results as trace_round.
shuffled_round() {
    local p=$1 line
    local -i round=$2 maxhops=$3 i j t
    local -F pathend=$4
    shift 4
    local -a cmd=("$@") order=() pids=() outs=()
    for (( i = 1; i <= maxhops; i++ )); do order+=($i); done
    for (( i = maxhops; i > 1; i-- )); do
        (( j = RANDOM % i + 1 ))
        t=${order[i]}; order[i]=${order[j]}; order[j]=$t
    done
    TRACE_ROUND_T0=$EPOCHREALTIME
    TRACE_ROUND_RC=0
    local -F bound=$(( pathend - EPOCHREALTIME ))
    (( bound > WAIT + 3 )) && bound=$(( WAIT + 3 ))
    for t in $order; do
        nv_tmpname trace
        outs+=($REPLY)
        nv_start $bound $REPLY $cmd -f $t -m $t ${P_ADDR[$p]} || { TRACE_ROUND_RC=125; break }
        pids+=($REPLY)
        zselect -t 1
    done
    TRACE_ROUND_LAST=$EPOCHREALTIME
    for (( i = 1; i <= $#pids; i++ )); do
        nv_wait ${pids[i]}
        (( NV_RC == 124 )) && TRACE_ROUND_RC=124
        (( NV_RC == 127 )) && P_ERROR[$p]="${cmd[1]} could not be started"
        nv_slurp ${outs[i]}
        for line in ${(f)REPLY}; do parse_traceroute_line $p $line; done
    done
    zf_rm -f $outs
    TRACE_ROUND_S=$(( EPOCHREALTIME - TRACE_ROUND_T0 ))
}

# The first hop where the destination answered: REPLY, 0 when it never did.
dest_hop() {
    local p=$1 addr=${P_ADDR[$1]}
    local -i i n=${P_NHOPS[$1]}
    REPLY=0
    for (( i = 1; i <= n; i++ )); do
        [[ " ${H_ADDRS[$p.$i]} " == *" $addr "* ]] && { REPLY=$i; return }
    done
}

# Are the counts enough for what the path will say? Loss at the destination must be placed
# (one lost probe is let go once twice the planned rounds are in), and where middle hops lose
# replies the destination's own count must show that traffic is not lost there.
path_settled() {
    local p=$1
    dest_hop $p
    local -i d=$REPLY i
    (( d )) || return 0
    local -i dl=${H_LOST[$p.$d]:-0} ds=${H_SENT[$p.$d]:-0}
    if (( dl >= 2 )); then
        loss_start $p $d
        (( reply[3] == reply[4] ))
        return
    elif (( dl == 1 )); then
        (( ds >= 2 * ROUNDS ))
        return
    fi
    for (( i = 1; i < d; i++ )); do
        [[ -n ${H_ADDRS[$p.$i]} ]] && (( ${H_LOST[$p.$i]:-0} > 0 )) || continue
        not_lost_support $p $i $d || return 1
    done
    return 0
}

# How sure the destination's own count (none lost of n) makes it that traffic is not lost at
# the rate hop i loses its replies (x): with every rate equally likely beforehand, the chance
# that the destination's rate is below x is 1 - (1 - x)^(n + 1). REPLY = that chance; true when
# it reaches SURE. (None lost of 10 leaves loss up to 19 % open at that certainty.)
not_lost_support() {  # p i d
    local -F x=$(( ${H_LOST[$1.$2]:-0} * 1.0 / ${H_SENT[$1.$2]:-1} ))
    local -i m=${H_SENT[$1.$3]:-0}
    REPLY=$(( 1 - (1 - x) ** (m + 1) ))
    (( REPLY >= SURE ))
}

# When a round lost its probe to the destination's hop, the next hop's probe reached the
# destination instead: a second probe of it in that round. Those are not counted, so that the
# destination's count is one probe a round like every other hop's.
drop_beyond_destination() {
    local p=$1
    local -i n=${P_NHOPS[$1]} i
    dest_hop $p
    local -i d=$REPLY
    (( d && d < n )) || return
    for (( i = d + 1; i <= n; i++ )); do
        unset "H_ADDRS[$p.$i]" "H_RTTS[$p.$i]" "H_SENT[$p.$i]" "H_LOST[$p.$i]" "H_FLAGS[$p.$i]"
    done
    P_NHOPS[$p]=$d
}

# Reverse names of a path's hops, looked up side by side under one short bound.
reverse_names() {
    local p=$1 key a f
    local -A pids
    local -a todo=()
    for key in ${(k)H_ADDRS}; do
        [[ $key == $p.* ]] || continue
        for a in ${=H_ADDRS[$key]}; do
            (( $+RNAME[$a] || ${todo[(Ie)$a]} )) || todo+=($a)
        done
    done
    (( $#todo )) || return
    nv_progress "  looking up the names of $#todo address${${#todo:#1}:+es}"
    for a in $todo[1,40]; do
        nv_tmpname rev; f=$REPLY
        nv_start 3 $f reverse_one $a || break
        pids[$a]="$REPLY $f"
    done
    for a in ${(k)pids}; do
        local -a pf=(${=pids[$a]})
        nv_wait ${pf[1]}
        nv_slurp ${pf[2]}
        nv_is_hostname "$REPLY" && RNAME[$a]=$REPLY || RNAME[$a]=
        zf_rm -f ${pf[2]}
    done
}
reverse_one() { nv_reverse_name $1; print -rn -- $REPLY }

# ---------------------------------------------------------------------------------------------
# What a path says.

# Where loss that reaches the destination starts, from the counts of the hops that answered:
# for each hop, how well "little loss before it (routers limiting their replies, about 5 % on
# average: a Beta(1, 19) rate), one rate of any size from it on (uniform)" explains the counts.
# Each hop is equally likely beforehand. With 10 probes per hop and 40 % loss from hop 2 this
# names hop 2 in about 7 runs of 10 and a wrong hop in about 1 of 80; otherwise it gives the
# stretch.
# reply = (most likely hop, its probability, first hop, last hop of the smallest stretch that
# holds at least SURE of the probability).
loss_start() {
    local p=$1
    local -i n=$2 i j m
    local -a hop=() lost=() sent=() limited=()
    # A middle hop that loses clearly more than the destination (twice its rate or more, and
    # beyond chance at 99 %) limits its own replies: its count says nothing of the traffic, and
    # loss may start anywhere from it on.
    local -F kd=${H_LOST[$p.$n]:-0} nd=${H_SENT[$p.$n]:-1}
    for (( i = 1; i <= n; i++ )); do
        [[ -n ${H_ADDRS[$p.$i]} ]] && (( ${H_SENT[$p.$i]:-0} > 0 )) || continue
        if (( i < n )); then
            local -F ki=${H_LOST[$p.$i]} ni=${H_SENT[$p.$i]}
            local -F pool=$(( (ki + kd) / (ni + nd) ))
            if (( pool > 0 && pool < 1 && ki / ni >= 2 * kd / nd &&
                  ki / ni - kd / nd > 2.33 * sqrt(pool * (1 - pool) * (1 / ni + 1 / nd)) )); then
                limited+=($i)
                continue
            fi
        fi
        hop+=($i) lost+=(${H_LOST[$p.$i]}) sent+=(${H_SENT[$p.$i]})
    done
    m=$#hop
    local -a logl=()
    local -F best=-1e300
    for (( j = 1; j <= m; j++ )); do
        local -i kb=0 nb=0 ka=0 na=0
        for (( i = 1; i < j; i++ )); do (( kb += lost[i], nb += sent[i] )); done
        for (( i = j; i <= m; i++ )); do (( ka += lost[i], na += sent[i] )); done
        local -F l=$(( lgamma(kb + 1.0) + lgamma(nb - kb + 19.0) - lgamma(nb + 20.0) + log(19.0) +
                       lgamma(ka + 1.0) + lgamma(na - ka + 1.0) - lgamma(na + 2.0) ))
        logl+=($l)
        (( l > best )) && best=$l
    done
    local -F total=0
    local -a post=()
    for (( j = 1; j <= m; j++ )); do (( total += exp(logl[j] - best) )); done
    local -i top=1
    for (( j = 1; j <= m; j++ )); do
        post+=($(( exp(logl[j] - best) / total )))
        (( post[j] > post[top] )) && top=$j
    done
    # The smallest set of hops, most likely first, that holds SURE; its first and last hop.
    local -a order=()
    for (( j = 1; j <= m; j++ )); do order+=("$(( int((1 - post[j]) * 1e9) )) $j"); done
    order=(${(on)order})
    local -F acc=0
    local -i lo=$m hi=1 k
    local e
    for e in $order; do
        k=${e#* }
        (( k < lo )) && lo=$k
        (( k > hi )) && hi=$k
        (( acc += post[k] ))
        (( acc >= SURE )) && break
    done
    # Loss may start at a hop that limits its replies just before the first one held.
    local -i first=${hop[lo]} prev=0
    (( lo > 1 )) && prev=${hop[lo - 1]}
    for k in $limited; do (( k > prev && k < first )) && { first=$k; break }; done
    reply=(${hop[top]} ${post[top]} $first ${hop[hi]})
}

sure_text() {  # probability -> REPLY, "about 93%"
    local -F q=$1
    local -i pc=$(( int(q * 100 + 0.5) ))
    # Rounded, but never up to the certainty it falls short of.
    (( q < SURE && pc >= SURE * 100 )) && pc=$(( int(SURE * 100) - 1 ))
    if (( q >= 0.995 )); then REPLY="more than 99%"
    else REPLY="about $pc%"; fi
}

median_of() {  # µs values -> REPLY (empty for none)
    local -a v=(${(on)@})
    REPLY=
    (( $#v )) && REPLY=${v[(( ($#v + 1) / 2 ))]}
}

analyse() {
    local p=$1
    local -i n=${P_NHOPS[$p]} i j reached=${P_REACHED[$p]:-0}
    local addr=${P_ADDR[$p]}
    local -A loss med
    for (( i = 1; i <= n; i++ )); do
        local key=$p.$i
        local -i sent=${H_SENT[$key]:-0} lost=${H_LOST[$key]:-0}
        (( sent )) && loss[$i]=$(( int(lost * 100.0 / sent + 0.5) )) || loss[$i]=100
        median_of ${=H_RTTS[$key]}; med[$i]=$REPLY
    done
    hop_name() { REPLY="hop $1 (${${H_ADDRS[$p.$1]%% *}:-no reply})" }

    # The last hop that answered at all.
    local -i last_answer=0
    for (( i = n; i >= 1; i-- )); do [[ -n ${H_ADDRS[$p.$i]} ]] && { last_answer=$i; break }; done

    if (( ! reached )) && [[ -n ${P_LOOP[$p]} ]]; then
        local -a lp=(${=P_LOOP[$p]})
        finding $p routing-loop fail "The path goes round in a loop: ${lp[3]} answers at hop ${lp[1]} and again at hop ${lp[2]}, so traffic to $addr circles between the same routers until it expires and never arrives. Routers from hop ${lp[1]} on send it back and forth: a routing fault in the network, not on this computer."
    elif (( ! reached )); then
        local -a tcp=(${=P_TCP[$p]})
        local st=${tcp[1]} why=${tcp[3,-1]}
        local where="after hop $last_answer (${H_ADDRS[$p.$last_answer]%% *})"
        (( last_answer == 0 )) && where="at the first hop"
        if [[ $st == connected ]]; then
            nv_ms_text ${tcp[2]}
            finding $p filtered-tcp-ok ok "Trace probes go unanswered $where, but a TCP connection to $addr:${P_PORT[$p]} works ($REPLY): the destination is reachable and the network only filters trace probes. This is not a fault."
        elif [[ $st == refused ]]; then
            finding $p filtered-tcp-refused ok "Trace probes go unanswered $where, but $addr answered a TCP connection on port ${P_PORT[$p]} with a refusal: the host is reachable, it just does not serve that port."
        elif [[ $st == (notrun|unknown) ]]; then
            finding $p path-unknown warn "The trace did not reach $addr (no reply $where) and the TCP check could not run ($why): whether the destination is reachable is unknown."
        elif (( last_answer == 0 )); then
            finding $p path-broken fail "No hop answered and a TCP connection to $addr:${P_PORT[$p]} failed (${why:-no answer})${P_ERROR[$p]:+; the trace tool said: ${P_ERROR[$p]}}: there is no working path out of this computer towards it."
        else
            local next="hop $(( last_answer + 1 ))"
            finding $p path-broken fail "The path ends $where: nothing answered beyond it and a TCP connection to $addr:${P_PORT[$p]} failed (${why:-no answer}). The link from hop $last_answer to $next is where traffic stops."
        fi
    fi

    # Loss that starts at a hop and lasts to the end marks the link into that hop; loss at a
    # single middle hop is that router limiting its replies. Where loss starts is named only
    # when the counts make one hop clearly the most likely; otherwise the stretch is given.
    local -i end=$(( reached ? n : last_answer ))
    local -i from=0
    local -i rounds=${P_ROUNDS[$p]:-1}
    if (( reached && ${H_LOST[$p.$n]:-0} > 0 )); then
        local -i dlost=${H_LOST[$p.$n]} dsent=${H_SENT[$p.$n]}
        if (( dlost < 2 )); then
            finding $p loss-minor info "$dlost of $dsent probes to the destination went unanswered: too few to be a fault or to say where."
        else
            loss_start $p $n
            local -a ls=($reply)
            local -i at=${ls[1]} lo=${ls[3]} hi=${ls[4]}
            local sure
            sure_text ${ls[2]}; sure=$REPLY
            if (( lo == hi )); then
                from=$at
                local -i before=0
                for (( i = from - 1; i >= 1; i-- )); do [[ -n ${H_ADDRS[$p.$i]} ]] && { before=$i; break }; done
                hop_name $from
                local into="the link into $REPLY"
                if (( before )); then hop_name $before; into+=", from $REPLY"
                elif (( from == 1 )); then into="the link from this computer to the first hop (the local network)"; fi
                finding $p loss-from-hop fail "Loss starts at hop $from and lasts to the destination (${loss[$n]}% there, $dlost of $dsent): $into is losing packets. From $rounds probe${${rounds:#1}:+s} per hop this is $sure certain."
            else
                from=$lo
                local range="from hop $lo to hop $hi"
                (( hi == n )) && range="from hop $lo to the destination"
                finding $p loss-unlocated fail "Loss of ${loss[$n]}% ($dlost of $dsent) reaches the destination, but $rounds probe${${rounds:#1}:+s} per hop cannot tell where it starts: anywhere $range (most likely hop $at, $sure)."
            fi
        fi
    fi
    # A router limiting its replies leaves the destination's probes alone: while some of those
    # were lost too, however few, the loss further up is not called harmless.
    # That the traffic is not lost needs the destination's own count to show it.
    local -i destination_lost=$(( reached && ! from && ${H_LOST[$p.$n]:-0} > 0 ))
    local -a limited=() silent=()
    local -F least=1
    for (( i = 1; i < end; i++ )); do
        (( from && i >= from )) && break
        (( loss[$i] > 0 )) || continue
        if [[ -z ${H_ADDRS[$p.$i]} ]]; then silent+=($i)
        elif (( ! destination_lost )); then
            hop_name $i; limited+=("$REPLY ${loss[$i]}%")
            if (( reached )); then not_lost_support $p $i $n; else REPLY=0; fi
            (( REPLY < least )) && least=$REPLY
        fi
    done
    if (( $#limited && least >= SURE )); then
        finding $p rate-limited ok "Loss only at ${(j:, :)limited}, with no loss on the hops after it: the router limits its replies to trace probes; your traffic is not being lost there (the destination answered all ${H_SENT[$p.$n]} of its probes)."
    elif (( $#limited && reached )); then
        sure_text $least
        finding $p rate-limited-unsure info "Loss only at ${(j:, :)limited}, with no loss on the hops after it: most likely the router limits its replies to trace probes, but the destination's ${H_SENT[$p.$n]} probes, none lost, are too few to show that your traffic is not being lost there ($REPLY sure, $(( int(SURE * 100) ))% needed)."
    elif (( $#limited )); then
        finding $p rate-limited-unsure info "Loss only at ${(j:, :)limited}: most likely the router limits its replies to trace probes, but the destination did not answer, so whether your traffic is lost there is not known."
    fi
    (( $#silent )) && finding $p silent-hops ok "Hop(s) ${(j:, :)silent} never answer trace probes while later hops do; such routers pass traffic without replying. Not a fault."

    # The same rule for latency: a rise that lasts to the end was added on the link into that
    # hop; a slow reply from one hop only is that router answering late. Hop 1 is measured
    # against what a local link takes. A gap between two hops counts only when it is more than
    # twice their pooled spread and JUMP_US / 2 besides, so that jitter reads as neither.
    local -A sd
    local -a rr
    local -F mean sq r
    for (( i = 1; i <= end; i++ )); do
        rr=(${=H_RTTS[$p.$i]}) sd[$i]=0
        (( $#rr >= 2 )) || continue
        mean=0 sq=0
        for r in $rr; do (( mean += r )); done
        (( mean /= $#rr ))
        for r in $rr; do (( sq += (r - mean) ** 2 )); done
        sd[$i]=$(( sqrt(sq / ($#rr - 1)) ))
    done
    gap_counts() {  # gap hop hop
        (( $1 > 2 * sqrt((sd[$2] ** 2 + sd[$3] ** 2) / 2.0) + JUMP_US / 2 ))
    }
    local -i base=-1 base_hop=0 best=0 best_rise=0 rise need keeps
    for (( i = 1; i <= end; i++ )); do
        [[ -n ${med[$i]} ]] || continue
        rise=0 need=$JUMP_US
        if (( i == 1 )); then rise=${med[1]} need=$LOCAL_LINK_US
        elif (( base >= 0 )); then rise=$(( med[$i] - base )); fi
        if (( rise >= need )) && { (( i == 1 )) || gap_counts $rise $i $base_hop }; then
            keeps=1
            for (( j = i + 1; j <= end; j++ )); do
                [[ -n ${med[$j]} ]] || continue
                gap_counts $(( med[$i] - med[$j] )) $i $j && { keeps=0; break }
            done
            if (( ! keeps )); then
                hop_name $i
                local spike=$REPLY
                nv_ms_text ${med[$i]}
                finding $p slow-reply ok "$spike answers slowly ($REPLY) but later hops do not: that router deprioritises its own replies; the path is not slower there."
                continue
            fi
            if (( i == 1 )); then
                hop_name 1
                local first=$REPLY
                local after=", and the hops after it are as slow"
                (( end == 1 )) && after=
                nv_ms_text $LOCAL_LINK_US
                local bar=$REPLY
                nv_ms_text ${med[1]}
                finding $p local-link-slow warn "$first, the first router, answers in $REPLY where a local link takes a few milliseconds (less than $bar)$after: Wi-Fi or the local link to that router is slow."
            elif (( rise > best_rise )); then
                best=$i best_rise=$rise
            fi
        fi
        base=${med[$i]} base_hop=$i
    done
    if (( best )); then
        nv_ms_text $best_rise
        local added=$REPLY
        hop_name $best
        local cls=info
        (( best_rise >= 100000 )) && cls=warn
        finding $p latency-from-hop $cls "Latency rises by $added at $REPLY and stays up to the end: the delay is added on the link into that hop."
    fi

    if (( reached )) && [[ -z ${FINDINGS[$p]} ]]; then
        nv_ms_text ${med[$n]:-0}
        finding $p clean ok "Reached $addr in $n hop${${n:#1}:+s} (${REPLY} at the destination) with no loss and no latency jump along the path."
    elif (( reached )) && [[ ${FINDINGS[$p]} != *(fail|warn)$'\x1f'* ]]; then
        nv_ms_text ${med[$n]:-0}
        finding $p reached ok "Reached $addr in $n hop${${n:#1}:+s} (${REPLY} at the destination)."
    fi
    [[ -n ${P_STOPPED[$p]} ]] && finding $p stopped-early info "The trace was ${P_STOPPED[$p]}."
    [[ -n ${P_SHORT[$p]} ]] && finding $p few-rounds info "Fewer probes than planned: ${P_SHORT[$p]}; the counts are judged as they are."
    if [[ -n ${P_MORE[$p]} ]]; then
        local why="until the counts were enough"
        [[ ${P_MORE[$p]} == cut ]] && why="until the time ran out, before the counts were enough"
        (( rounds >= MAX_ROUNDS )) && why="up to $MAX_ROUNDS rounds, before the counts were enough"
        local -i extra=$(( rounds - ROUNDS ))
        finding $p more-rounds info "The first $ROUNDS rounds left the loss they showed unsettled, so $extra more ${${extra:#1}:+were}${${(M)extra:#1}:+was} sent $why: what this path says rests on $rounds probes per hop (${H_SENT[$p.$n]:-0} to the last hop)."
    fi
}

# ---------------------------------------------------------------------------------------------
# Report.

bar_chart() {
    local p=$1
    local -i n=${P_NHOPS[$p]} i
    (( n > 0 )) || return
    local -i W=920 RH=22 LW=300 VW=140 top=1000
    local -i BW=$(( W - LW - VW )) H=$(( n * RH + 30 ))
    local r
    for (( i = 1; i <= n; i++ )); do
        for r in ${=H_RTTS[$p.$i]}; do (( r > top )) && top=r; done
    done
    nv_nice_ceil $top
    local -i xmax=$REPLY
    nv_esc ${P_NAME[$p]}
    print -r -- "<svg viewBox=\"0 0 $W $H\" width=\"$W\" height=\"$H\" role=\"img\" aria-label=\"Round-trip time per hop to $REPLY\" data-path=\"$p\">"
    local g
    for g in 0 0.5 1; do
        local -F gx=$(( LW + g * BW ))
        printf '<line class="grid" x1="%.1f" y1="4" x2="%.1f" y2="%d"/><text x="%.1f" y="%d" text-anchor="middle">%g ms</text>\n' \
            $gx $gx $(( H - 20 )) $gx $(( H - 6 )) $(( g * xmax / 1000.0 ))
    done
    for (( i = 1; i <= n; i++ )); do
        local key=$p.$i
        local -i y=$(( 6 + (i - 1) * RH ))
        local first=${H_ADDRS[$key]%% *} label
        label="$i  ${first:-no reply}"
        [[ -n $first && -n ${RNAME[$first]} ]] && label+="  ${RNAME[$first]}"
        (( ${#label} > 46 )) && label="${label[1,45]}…"
        nv_esc $label
        printf '<text x="4" y="%d" class="mono">%s</text>\n' $(( y + 14 )) $REPLY
        local -a rt=(${(on)${=H_RTTS[$key]}})
        if (( $#rt == 0 )); then
            printf '<rect class="silent" x="%d" y="%d" width="%d" height="%d"><title>No reply</title></rect>\n' $LW $(( y + 4 )) $BW $(( RH - 10 ))
            printf '<text x="%d" y="%d">no reply</text>\n' $(( LW + BW + 6 )) $(( y + 14 ))
            continue
        fi
        median_of $rt
        local -F wm=$(( REPLY * BW / xmax )) wmin=$(( rt[1] * BW / xmax )) wmax=$(( rt[-1] * BW / xmax ))
        (( wm < 1 )) && wm=1
        local cls=bar
        (( H_LOST[$key] )) && cls=barlost
        nv_ms_text $REPLY
        local val=$REPLY
        (( H_LOST[$key] )) && val+=", ${H_LOST[$key]}/${H_SENT[$key]} lost"
        nv_esc $val
        printf '<rect class="%s" x="%d" y="%d" width="%.1f" height="%d"><title>Hop %d median %s</title></rect>\n' \
            $cls $LW $(( y + 4 )) $wm $(( RH - 10 )) $i "$REPLY"
        printf '<line class="whisker" x1="%.1f" y1="%d" x2="%.1f" y2="%d"/>\n' \
            $(( LW + wmin )) $(( y + RH / 2 )) $(( LW + wmax )) $(( y + RH / 2 ))
        nv_esc $val
        printf '<text x="%d" y="%d">%s</text>\n' $(( LW + BW + 6 )) $(( y + 14 )) $REPLY
    done
    print -r -- "</svg>"
}

path_status() {  # p -> REPLY ok|warn|fail|notrun
    local p=$1
    if [[ ${P_STATE[$p]} != traced ]]; then REPLY=notrun; return; fi
    if [[ ${FINDINGS[$p]} == *$'\x1f'fail$'\x1f'* ]]; then REPLY=fail
    elif [[ ${FINDINGS[$p]} == *$'\x1f'warn$'\x1f'* ]]; then REPLY=warn
    else REPLY=ok; fi
}

report_summary() {
    local p
    local -a bad=() warn=() skipped=() unfinished=() clean=()
    for p in $P_IDS; do
        [[ ${P_STATE[$p]} == pending ]] && { P_STATE[$p]=skipped; P_WHY[$p]="the run was stopped before this trace" }
        if [[ ${P_STATE[$p]} == traced && -z ${P_DONE[$p]} ]]; then
            finding $p stopped-early info "The run was stopped during this trace; the hops it had reached are shown."
            unfinished+=(${P_NAME[$p]})
            continue
        fi
        path_status $p
        case $REPLY in
            fail) bad+=(${P_NAME[$p]}) ;;
            warn) warn+=(${P_NAME[$p]}) ;;
            notrun) skipped+=(${P_NAME[$p]}) ;;
            *) clean+=(${P_NAME[$p]}) ;;
        esac
    done
    if (( $#bad )); then NV_SUMMARY_CLASS=fail; NV_SUMMARY="Problem on the path to ${(j:, :)bad}."
    elif (( $#warn )); then NV_SUMMARY_CLASS=warn; NV_SUMMARY="Something to look at on the path to ${(j:, :)warn}."
    elif (( NV_STOPPED || NV_INTERNAL_ERROR )); then
        # A run cut short never says that nothing is wrong: what it did not trace is unknown.
        NV_SUMMARY_CLASS=warn
        if (( $#clean )); then NV_SUMMARY="Stopped early: no problem on the path to ${(j:, :)clean}; the rest was not traced to the end."
        else NV_SUMMARY="Stopped early: no trace was finished, so nothing can be concluded."; fi
    elif (( $#skipped == $#P_IDS )); then NV_SUMMARY_CLASS=warn; NV_SUMMARY="Nothing could be traced."
    else NV_SUMMARY_CLASS=ok; NV_SUMMARY="No problem found on the traced paths."; fi
    (( $#unfinished )) && NV_SUMMARY+=" Not finished: ${(j:, :)unfinished}."
    (( $#skipped )) && NV_SUMMARY+=" Not traced: ${(j:, :)skipped}."
    nv_progress "Summary: $NV_SUMMARY"
}

report_body() {
    local p f i
    print -rn -- '<p class="meta">'
    local per="$ROUNDS probes per hop or more, in rounds at least ${ROUND_GAP%.*} s apart"
    [[ $TOOL == tracepath ]] && per="the probes tracepath sends per hop"
    nv_t "Tool: ${TOOL:-none}, $per, $WAIT s wait, at most $NORVANE_TRACE_MAX_HOPS hops. Loss that starts at a hop and lasts to the destination marks the link into that hop; loss at one middle hop only is that router limiting its replies. Where loss starts is named only when the counts make it at least $(( int(SURE * 100) ))% certain, and traffic is said not to be lost only when the destination's own count makes that as certain; when the first $ROUNDS rounds fall short, more follow while the time allows (up to $MAX_ROUNDS). After the first round, each round's probes go out in a random order of hops. Hop 1 is compared with what a local link takes (a few milliseconds)."
    print -r -- '</p>'
    for p in $P_IDS; do
        print -rn -- "<h2 id=\"path-$p\">"; nv_t ${P_NAME[$p]}
        [[ -n ${P_ADDR[$p]} && ${P_NAME[$p]} != *${P_ADDR[$p]}* ]] && nv_t " (${P_ADDR[$p]})"
        print -r -- '</h2>'
        [[ -n ${P_NOTE[$p]} ]] && { print -rn -- '<p class="meta">'; nv_t "${(C)P_NOTE[$p][1]}${P_NOTE[$p][2,-1]}."; print -r -- '</p>' }
        if [[ ${P_STATE[$p]} != traced ]]; then
            print -rn -- "<p class=\"finding\" data-rule=\"not-run\">"; nv_t "Not run: ${P_WHY[$p]}."; print -r -- '</p>'
            continue
        fi
        for f in "${(@ps:\x1e:)FINDINGS[$p]}"; do
            local -a fx=("${(@ps:\x1f:)f}")
            # Escaped where written, attributes included.
            nv_esc ${fx[2]}; local cls=$REPLY
            nv_esc ${fx[1]}
            print -rn -- "<p class=\"finding $cls\" data-rule=\"$REPLY\">"; nv_t ${fx[3]}; print -r -- '</p>'
        done
        bar_chart $p
        local -i n=${P_NHOPS[$p]}
        (( n )) || continue
        print -r -- '<table class="stats text"><tr><th>Hop</th><th>Address</th><th>Name</th><th>Sent</th><th>Lost</th><th>Round-trip times</th></tr>'
        local key a r
        local -a names times
        for (( i = 1; i <= n; i++ )); do
            key=$p.$i names=() times=()
            for a in ${=H_ADDRS[$key]}; do names+=(${RNAME[$a]:--}); done
            for r in ${=H_RTTS[$key]}; do nv_ms_text $r; times+=($REPLY); done
            print -rn -- "<tr data-hop=\"$i\"><td>$i</td><td class=\"mono\">"; nv_t ${${H_ADDRS[$key]}:-no reply}
            print -rn -- '</td><td>'; nv_t ${(j:, :)names}
            print -rn -- "</td><td>${H_SENT[$key]:-0}</td><td>${H_LOST[$key]:-0}</td><td>"; nv_t "${(j:, :)times}${H_FLAGS[$key]:+ ${H_FLAGS[$key]}}"
            print -r -- '</td></tr>'
        done
        print -r -- '</table>'
    done
}

# ---------------------------------------------------------------------------------------------

main() {
    # Front end.
    local front_addr= front_why=
    if nv_is_host $NORVANE_FRONTEND_HOST && nv_is_port $NORVANE_FRONTEND_PORT; then
        if nv_resolve $NORVANE_FRONTEND_HOST; then
            front_addr=${NV_ADDRS[1]}
            nv_progress "Front end $NORVANE_FRONTEND_HOST: $front_addr"
        else
            front_why=$NV_DNS_ERR
            nv_progress "Front end $NORVANE_FRONTEND_HOST: $NV_DNS_ERR; not traced."
        fi
    else
        front_why="the front end setting is not a host name and port"
    fi
    add_path front "Front end $NORVANE_FRONTEND_HOST" "$front_addr" $NORVANE_FRONTEND_PORT $front_why

    # The relay in use now, or the one seen last.
    local relay_addr= relay_port= relay_note= relay_why=
    nv_client_names
    if nv_find_process "${reply[@]}" && (( $#NV_PROC_PIDS )) && nv_rdp_connections; then
        nv_pick_relay ${front_addr:+"$front_addr $NORVANE_FRONTEND_PORT"}
        if [[ -n $REPLY ]]; then
            relay_addr=${REPLY% *} relay_port=${REPLY#* }
            relay_note="in use by the current session"
            nv_remember_relay $relay_addr $relay_port
        fi
    fi
    if [[ -z $relay_addr ]] && nv_recall_relay; then
        relay_addr=${reply[1]} relay_port=${reply[2]}
        relay_note="last seen $(strftime '%Y-%m-%d %H:%M' ${reply[3]}); no session is active now"
    fi
    [[ -z $relay_addr ]] && relay_why="no relay known yet: no session has been seen"
    add_path relay "RDP relay${relay_addr:+ $relay_addr:$relay_port}" "$relay_addr" "${relay_port:-443}" $relay_why
    P_NOTE[relay]=$relay_note
    nv_progress "RDP relay: ${relay_addr:-none known}${relay_note:+ ($relay_note)}"

    # Gateway.
    nv_find_gateway
    local gw_why=
    [[ -z $NV_GATEWAY ]] && gw_why="no default gateway was found"
    add_path gateway "Default gateway${NV_GATEWAY:+ $NV_GATEWAY}" "$NV_GATEWAY" $NORVANE_GATEWAY_TCP_PORT $gw_why
    nv_progress "Default gateway: ${NV_GATEWAY:-none found}"

    trace_wait_setting
    if [[ -z $TOOL ]]; then
        for p in $P_IDS; do
            [[ ${P_STATE[$p]} == pending ]] && P_STATE[$p]=skipped P_WHY[$p]="no trace tool (traceroute or tracepath) is installed"
        done
        nv_progress "No trace tool (traceroute or tracepath) is installed."
    fi
    for p in $P_IDS; do
        [[ ${P_STATE[$p]} == pending ]] && trace_path $p
    done
}

nv_main main
