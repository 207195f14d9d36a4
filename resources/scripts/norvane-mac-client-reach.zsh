#!/bin/zsh -f
# Connector Reachability: one-shot health check of the Norvane endpoints (DNS, TCP, TLS and the
# certificate), the system proxy configuration, the Norvane Mac Connector, and the RDP relay of
# an active session. Leaves an HTML report on the Desktop.
emulate -R zsh
unalias -m '*' 2>/dev/null
unfunction -m '*' 2>/dev/null
source "${0:A:h}/norvane-common.zsh" || { print -r -- "Cannot load ${0:A:h}/norvane-common.zsh" >&2; exit 1 }

nv_init NorvaneMacClientReach_ "Norvane Connector Reachability"
(( $# )) && nv_progress "Ignoring arguments: this check takes none."
NV_DEADLINE=$(( NV_STARTED + NORVANE_REACH_BUDGET ))

# "address port" of every endpoint address, so that the relay is not mistaken for one of them.
typeset -ga ENDPOINT_ADDRS=()

# ---------------------------------------------------------------------------------------------

check_proxies() {
    local sec=proxy f=$NV_TMP/proxy line key value
    local -a found=() words
    local -A P
    if [[ $NV_OS == macos ]]; then
        if nv_run 4 $f scutil --proxy; then
            local inlist=0
            local -a exceptions=()
            for line in ${(f)"$(<$f)"}; do
                words=(${=line})
                if (( inlist )); then
                    [[ ${words[1]} == "}" ]] && { inlist=0; continue }
                    [[ ${words[2]} == ":" ]] && exceptions+=("${words[3,-1]}")
                    continue
                fi
                [[ ${words[2]} == ":" ]] || continue
                key=${words[1]} value=${words[3,-1]}
                if [[ $key == ExceptionsList ]]; then inlist=1; continue; fi
                P[$key]=$value
            done
            local kind
            for kind in HTTP HTTPS SOCKS; do
                if [[ ${P[${kind}Enable]} == 1 && -n ${P[${kind}Proxy]} ]]; then
                    local hostport=${P[${kind}Proxy]}:${P[${kind}Port]:-8080}
                    nv_add $sec info proxy-${kind:l} "$kind proxy" $hostport "System setting"
                    found+=($hostport)
                else
                    nv_add $sec ok proxy-${kind:l} "$kind proxy" "Off"
                fi
            done
            if [[ ${P[ProxyAutoConfigEnable]} == 1 ]]; then
                nv_redact_url "${P[ProxyAutoConfigURLString]}"
                nv_add $sec info proxy-pac "Automatic configuration" "PAC file: $REPLY" \
                    "Windows App may reach Norvane through whatever proxy this file names; the checks below connect directly."
            else
                nv_add $sec ok proxy-pac "Automatic configuration" "Off"
            fi
            if [[ ${P[ProxyAutoDiscoveryEnable]} == 1 ]]; then
                nv_add $sec info proxy-wpad "Proxy auto-discovery" "On (WPAD)"
            fi
            (( $#exceptions )) && nv_add $sec info proxy-except "Bypassed for" "${(j:, :)exceptions}"
        else
            nv_rc_text $NV_RC
            nv_add $sec unknown proxy-system "System proxy settings" "Unknown: scutil --proxy $REPLY"
        fi
    fi

    local var
    local -a unreadable=()
    local -i envcount=0
    for var in http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY; do
        [[ -n ${(P)var} ]] || continue
        (( envcount++ ))
        nv_redact_url "${(P)var}"
        nv_add $sec info proxy-env "Environment $var" $REPLY \
            "Used by command-line tools; apps use the system setting."
        if nv_proxy_endpoint "${(P)var}"; then
            found+=("${reply[1]}:${reply[2]}")
        else
            unreadable+=($var)
            nv_add $sec unknown proxy-env-unread "Proxy from $var" \
                "Unknown: the value could not be read as a proxy address" \
                "Tools that use $var may fail or go direct; its proxy was not checked."
        fi
    done
    for var in no_proxy NO_PROXY; do
        [[ -n ${(P)var} ]] && nv_add $sec info proxy-env "Environment $var" "${(P)var}"
    done
    if [[ $NV_OS != macos ]] && (( envcount == 0 )); then
        nv_add $sec ok proxy-env "Proxy" "None configured: connections go direct"
    fi

    found=(${(u)found})
    if (( $#found == 0 )); then
        if (( $#unreadable )); then
            nv_progress "Proxy: ${(j:, :)unreadable} set but could not be read; whether connections go through a proxy is unknown."
        else
            nv_progress "Proxy: none configured, connections go direct."
        fi
        return
    fi
    local ep
    for ep in $found; do
        if ! nv_split_endpoint $ep; then
            nv_add $sec unknown proxy-reach "Proxy $ep" "Unknown: not a host and port"
            continue
        fi
        local host=${reply[1]} port=${reply[2]} addr=
        if nv_resolve $host; then
            addr=${NV_ADDRS[1]}
            nv_tcp_check $addr $port
            case $NV_TCP in
                connected)
                    nv_ms_text $NV_TCP_US
                    nv_add $sec ok proxy-reach "Proxy $host:$port" "Reachable ($REPLY)" ;;
                notrun) nv_add $sec notrun proxy-reach "Proxy $host:$port" "Not run: $NV_TCP_WHY" ;;
                unknown) nv_add $sec unknown proxy-reach "Proxy $host:$port" "Unknown: $NV_TCP_WHY" ;;
                *) nv_add $sec fail proxy-reach "Proxy $host:$port" "Not reachable: $NV_TCP_WHY" ;;
            esac
            nv_progress "Proxy: $host:$port is ${NV_TCP/connected/reachable}."
        else
            local st=fail
            (( NV_RC == 125 )) && st=notrun
            nv_add $sec $st proxy-reach "Proxy $host:$port" "Name did not resolve: $NV_DNS_ERR"
            nv_progress "Proxy: $host does not resolve."
        fi
    done
}

check_connector() {
    local sec=connector name=$NORVANE_CONNECTOR_PROCESS
    nv_find_process $name
    case $? in
        3)
            nv_add $sec notrun connector "$name" "Not run: time budget used up"
            nv_progress "Connector: not checked (time budget used up)."
            return ;;
        2)
            nv_add $sec unknown connector "$name" "Unknown: the process list could not be read"
            nv_progress "Connector: unknown (no process list)."
            return ;;
    esac
    if (( $#NV_PROC_PIDS == 0 )); then
        nv_add $sec warn connector "$name" "Not running" "Start $name so that Windows App can reach Norvane resources."
        nv_progress "Connector: $name is not running."
        return
    fi
    local exe=${NV_PROC_PATHS[1]} version=
    if [[ $exe == (#b)(*.app)/Contents/MacOS/* ]] && nv_have plutil; then
        local f=$NV_TMP/plist
        nv_run 3 $f plutil -extract CFBundleShortVersionString raw -o - "$match[1]/Contents/Info.plist" &&
            version=${"$(<$f)"//[^0-9A-Za-z.()-]/}
    fi
    nv_add $sec ok connector "$name" "Running (process ${(j:, :)NV_PROC_PIDS})${version:+, version $version}" $exe
    nv_progress "Connector: running (process ${NV_PROC_PIDS[1]})."
}

# The certificate rows of one TLS check. T is the result array of nv_tls_check.
add_certificate_rows() {
    local sec=$1 name=$2 byaddress=$3
    local -A T=("${(@kvP)4}")
    local days=${T[days]%.*} when=${T[not_after]}
    nv_add $sec info cert-subject "Certificate subject" "${T[subject]:-none}"
    nv_add $sec info cert-issuer "Issuer" "${T[issuer]:-none}"
    if [[ -n ${T[san_unread]} ]]; then
        nv_add $sec unknown cert-san "Names (subjectAltName)" "Unknown: ${T[san_unread]}"
    else
        nv_add $sec info cert-san "Names (subjectAltName)" "${T[san]:-none}"
    fi
    if [[ -n ${T[san_match]} ]]; then
        nv_add $sec ok cert-name "Name match" "$name matches ${T[san_match]}"
    elif [[ -n ${T[san_unread]} ]]; then
        nv_add $sec unknown cert-name "Name match" "Unknown: the certificate's names could not be read (${T[san_unread]})"
    elif (( byaddress )); then
        nv_add $sec unknown cert-name "Name match" "Unknown: reached by address only" \
            "Windows App checks the name it was given for the relay, which is not visible from here; the address is not among the certificate's names."
    elif [[ -z ${T[san]} ]]; then
        nv_add $sec fail cert-name "Name match" "The certificate has no subjectAltName" \
            "Clients do not accept the subject's common name on its own."
    else
        nv_add $sec fail cert-name "Name match" "$name is not among the certificate's names"
    fi
    if [[ -z ${T[not_after]} || -z ${T[days]} ]]; then
        nv_add $sec unknown cert-expiry "Expiry" "Unknown: the dates could not be read" "${T[not_after]}"
    elif [[ -n ${T[not_yet]} ]]; then
        nv_add $sec fail cert-expiry "Expiry" "Not valid yet: valid from ${T[not_before]}"
    elif [[ -n ${T[expired]} ]]; then
        nv_add $sec fail cert-expiry "Expiry" "Expired ${${days#-}:-0} days ago ($when)"
    elif (( days < NORVANE_CERT_WARN_DAYS )); then
        nv_add $sec warn cert-expiry "Expiry" "Expires in $days days ($when)" \
            "Fewer than $NORVANE_CERT_WARN_DAYS days left."
    else
        nv_add $sec ok cert-expiry "Expiry" "Valid for $days more days (until $when)" "Valid from ${T[not_before]}"
    fi
    if [[ -z ${T[verify_code]} ]]; then
        nv_add $sec unknown cert-chain "Chain verification" "Unknown: openssl gave no result"
    elif [[ ${T[verify_code]} == 0 ]]; then
        nv_add $sec ok cert-chain "Chain verification" "Verified (chain of ${T[chain]} certificate${${T[chain]:#1}:+s} sent)" \
            "${NORVANE_CA_FILE:+Trusted roots from $NORVANE_CA_FILE}"
    else
        nv_add $sec fail cert-chain "Chain verification" "Failed: ${T[verify_text]} (code ${T[verify_code]})" \
            "Chain of ${T[chain]} certificate${${T[chain]:#1}:+s} sent"
    fi
    [[ -n ${T[sha256]} ]] && nv_add $sec info cert-sha256 "SHA-256 fingerprint" ${T[sha256]}
}

# DNS (unless an address is given), TCP and TLS for one endpoint.
check_endpoint() {
    local sec=$1 host=$2 port=$3 what=$4
    local addr label="$what $host:$port"
    nv_progress "$label"
    local -i byaddress=0
    [[ $what == Relay ]] && byaddress=1
    if nv_resolve $host; then
        addr=${NV_ADDRS[1]}
        local a
        for a in $NV_ADDRS; do ENDPOINT_ADDRS+=("$a $port"); done
        if ! nv_is_ip $host; then
            nv_add $sec ok dns "DNS lookup" "${(j:, :)NV_ADDRS}" "$NV_DNS_HOW, ${NV_MS%.*} ms; checks below use $addr"
            nv_progress "  DNS: ${(j:, :)NV_ADDRS} (${NV_MS%.*} ms)"
        fi
    else
        local st=fail
        (( NV_RC == 125 )) && st=notrun
        (( NV_RC == 127 )) && st=unknown
        nv_add $sec $st dns "DNS lookup" "${(C)NV_DNS_ERR[1]}${NV_DNS_ERR[2,-1]}" $NV_DNS_HOW
        nv_add $sec notrun tcp "TCP connect" "Not run: no address"
        nv_add $sec notrun tls "TLS handshake" "Not run: no address"
        nv_progress "  DNS: $NV_DNS_ERR"
        return
    fi

    nv_tcp_check $addr $port
    case $NV_TCP in
        connected)
            nv_ms_text $NV_TCP_US
            nv_add $sec ok tcp "TCP connect" "Connected to $addr:$port in $REPLY"
            nv_progress "  TCP: connected in $REPLY" ;;
        notrun|unknown)
            nv_add $sec $NV_TCP tcp "TCP connect" "${${NV_TCP/notrun/Not run}/unknown/Unknown}: $NV_TCP_WHY"
            nv_add $sec notrun tls "TLS handshake" "Not run: no TCP connection"
            nv_progress "  TCP: $NV_TCP_WHY"
            return ;;
        *)
            nv_add $sec fail tcp "TCP connect" "Failed: $NV_TCP_WHY" "$addr:$port"
            nv_add $sec notrun tls "TLS handshake" "Not run: no TCP connection"
            nv_progress "  TCP: failed, $NV_TCP_WHY"
            return ;;
    esac

    if [[ $port == 3389 ]]; then
        nv_add $sec notrun tls "TLS handshake" "Not run: port 3389 speaks RDP, which starts TLS inside its own protocol"
        nv_progress "  TLS: not run (RDP port)"
        return
    fi
    typeset -gA TLS_RESULT=()
    nv_tls_check $addr $port $host TLS_RESULT
    case ${TLS_RESULT[tls]} in
        ok)
            nv_add $sec ok tls "TLS handshake" "${TLS_RESULT[proto]}, ${TLS_RESULT[cipher]}" "${TLS_RESULT[tls_ms]} ms including connect" ;;
        timeout) nv_add $sec fail tls "TLS handshake" "Timed out: ${TLS_RESULT[tls_why]}" ;;
        notrun) nv_add $sec notrun tls "TLS handshake" "Not run: ${TLS_RESULT[tls_why]}" ;;
        *) nv_add $sec fail tls "TLS handshake" "Failed" "${TLS_RESULT[tls_why]}" ;;
    esac
    if [[ -n ${TLS_RESULT[subject]} || -n ${TLS_RESULT[san]} || -n ${TLS_RESULT[san_unread]} ]]; then
        add_certificate_rows $sec $host $byaddress TLS_RESULT
        local verdict="certificate "
        if [[ -n ${TLS_RESULT[san_match]} ]]; then verdict+="name matches"
        elif [[ -n ${TLS_RESULT[san_unread]} ]]; then verdict+="names not readable"
        else verdict+="name does not match"; fi
        [[ ${TLS_RESULT[verify_code]} == 0 ]] && verdict+=", chain verified" || verdict+=", chain not verified"
        [[ -n ${TLS_RESULT[days]} ]] && verdict+=", ${TLS_RESULT[days]%.*} days left"
        nv_progress "  TLS: ${TLS_RESULT[proto]:-handshake}, $verdict"
    else
        case ${TLS_RESULT[tls]} in
            timeout) nv_progress "  TLS: timed out (${TLS_RESULT[tls_why]})" ;;
            notrun) nv_progress "  TLS: not run (${TLS_RESULT[tls_why]})" ;;
            *) nv_progress "  TLS: failed (${TLS_RESULT[tls_why]})" ;;
        esac
    fi
}

check_relay() {
    local sec=relay client
    nv_client_names
    local -a names=("${reply[@]}")
    client=${(j:, :)names}
    nv_progress "RDP relay"
    nv_find_process "${names[@]}"
    case $? in
        3)
            nv_add $sec notrun rdp-client "$client" "Not run: time budget used up"
            nv_add $sec notrun relay "Relay" "Not run: time budget used up"
            nv_progress "  not checked (time budget used up)"
            return ;;
        2)
            nv_add $sec unknown rdp-client "$client" "Unknown: the process list could not be read"
            nv_add $sec unknown relay "Relay" "Unknown"
            nv_progress "  unknown (no process list)"
            return ;;
    esac
    if (( $#NV_PROC_PIDS == 0 )); then
        nv_add $sec info rdp-client "$client" "Not running"
        nv_add $sec notrun relay "Relay" "Not run: no active session"
        nv_progress "  $client is not running: no active session."
        return
    fi
    nv_add $sec ok rdp-client "$client" "Running (process ${(j:, :)NV_PROC_PIDS})"
    nv_rdp_connections
    case $? in
        3)
            nv_add $sec notrun relay "Relay" "Not run: time budget used up"
            nv_progress "  relay not looked up (time budget used up)"
            return ;;
        2)
            nv_add $sec unknown relay "Relay" "Unknown: the client's connections could not be read (lsof or ss missing)"
            nv_progress "  unknown (no lsof or ss)"
            return ;;
    esac
    nv_add $sec info connections "Established connections" "${(j:, :)${NV_CONN_REMOTES/ /:}:-none}" "Read with $NV_CONN_HOW"
    nv_pick_relay $ENDPOINT_ADDRS
    if [[ -z $REPLY ]]; then
        nv_add $sec info relay "Relay" "No active session: no connection besides the service endpoints"
        nv_progress "  no active session."
        return
    fi
    local -a rp=(${=REPLY})
    local ip=${rp[1]} port=${rp[2]}
    nv_remember_relay $ip $port
    nv_reverse_name $ip
    nv_add $sec info relay "Relay" "$ip:$port" "${REPLY:+Reverse name $REPLY}"
    check_endpoint $sec $ip $port "Relay"
}

# ---------------------------------------------------------------------------------------------

report_summary() {
    nv_count_rows
    local -i fails=${NV_COUNT[fail]} warns=${NV_COUNT[warn]} skipped=$(( NV_COUNT[notrun] + NV_COUNT[unknown] ))
    if (( fails )); then
        NV_SUMMARY_CLASS=fail
        NV_SUMMARY="$fails problem(s) found: ${(j:; :)NV_PROBLEMS}"
        (( warns )) && NV_SUMMARY+=". $warns warning(s): ${(j:; :)NV_WARNINGS}"
    elif (( warns )); then
        NV_SUMMARY_CLASS=warn
        NV_SUMMARY="No problems; $warns warning(s): ${(j:; :)NV_WARNINGS}"
    elif (( NV_EMPTY_SECTIONS )); then
        NV_SUMMARY_CLASS=warn
        NV_SUMMARY="No problems in the checks that ran"
    else
        NV_SUMMARY_CLASS=ok
        NV_SUMMARY="All checks passed"
    fi
    (( skipped )) && NV_SUMMARY+=" ($skipped check(s) could not run)"
    (( NV_EMPTY_SECTIONS )) && NV_SUMMARY+="; $NV_EMPTY_SECTIONS step(s) did not run because the run ended early"
    nv_progress "Summary: $NV_SUMMARY"
}

report_body() {
    nv_render_sections
    print -r -- '<h2>Settings used</h2><table>'
    nv_row info "Front end" "$NORVANE_FRONTEND_HOST:$NORVANE_FRONTEND_PORT"
    nv_row info "Other endpoints" "${NORVANE_ENDPOINTS:-none}"
    nv_row info "Trusted roots" "${NORVANE_CA_FILE:-system default}"
    nv_row info "Time bounds" "DNS $NORVANE_DNS_TIMEOUT s, TCP $NORVANE_TCP_TIMEOUT s, TLS $NORVANE_TLS_TIMEOUT s, whole run $NORVANE_REACH_BUDGET s"
    print -r -- '</table>'
}

# ---------------------------------------------------------------------------------------------

main() {
    nv_section proxy "System proxy configuration"
    nv_section connector "Norvane Mac Connector"
    local -a endpoint_list=("$NORVANE_FRONTEND_HOST:$NORVANE_FRONTEND_PORT" ${=NORVANE_ENDPOINTS})
    local -i n=0
    local given
    for given in $endpoint_list; do
        (( n++ ))
        nv_section ep$n "$( (( n == 1 )) && print -rn "Front end " || print -rn "Endpoint ")$given"
    done
    nv_section relay "RDP relay"

    check_proxies
    check_connector
    n=0
    for given in $endpoint_list; do
        (( n++ ))
        if nv_split_endpoint $given; then
            check_endpoint ep$n ${reply[1]} ${reply[2]} "$( (( n == 1 )) && print -rn "Front end" || print -rn "Endpoint")"
        else
            nv_add ep$n notrun setting "Endpoint" "Not run: \"$given\" is not a host name or address with a port"
            nv_progress "Endpoint \"$given\": not a valid host:port setting, skipped."
        fi
    done
    check_relay
}

nv_main main
