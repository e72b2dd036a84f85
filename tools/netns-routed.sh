# A routed network for the tests, the benchmarks and the demo: two subnets
# joined by a router namespace, so a broadcast stays on its own subnet and
# only unicast crosses. Sourced:
#   . tools/netns-routed.sh
#   tag=$(netns_routed_tag PREFIX)   # unique per run: the pid and random bits
#   netns_routed_create TAG
#   netns_routed_delete TAG CLIENT_WINEPREFIX
# Namespaces: ${TAG}h the client, 10.233.0.1/24, its default route via the
# router; ${TAG}r the router, 10.233.0.254/24 and 10.234.0.254/16,
# forwarding; ${TAG}p the printers, 10.234.0.1/16 and every address from
# 10.234.1.0 to 10.234.7.255, its default route via the router.

netns_routed_tag() {
    printf '%s%x%s\n' "$1" $$ "$(od -An -N2 -tx1 /dev/urandom | tr -d ' \n')"
}

netns_routed_create() {
    ip netns add "$1h"
    ip netns add "$1r"
    ip netns add "$1p"
    ip link add "$1a" type veth peer name "$1b"
    ip link add "$1c" type veth peer name "$1d"
    ip link set "$1a" netns "$1h"
    ip link set "$1b" netns "$1r"
    ip link set "$1c" netns "$1r"
    ip link set "$1d" netns "$1p"
    ip -n "$1h" addr add 10.233.0.1/24 dev "$1a"
    ip -n "$1r" addr add 10.233.0.254/24 dev "$1b"
    ip -n "$1r" addr add 10.234.0.254/16 dev "$1c"
    ip -n "$1p" addr add 10.234.0.1/16 dev "$1d"
    ip -n "$1h" link set "$1a" up
    ip -n "$1r" link set "$1b" up
    ip -n "$1r" link set "$1c" up
    ip -n "$1p" link set "$1d" up
    for ns in h r p; do ip -n "$1$ns" link set lo up; done
    ip netns exec "$1r" sysctl -qw net.ipv4.ip_forward=1
    ip -n "$1h" route add default via 10.233.0.254
    ip -n "$1p" route add default via 10.234.0.254
    for c in 1 2 3 4 5 6 7; do
        for d in $(seq 0 255); do echo "addr add 10.234.$c.$d/32 dev $1d"; done
    done | ip -n "$1p" -batch -
}

netns_routed_delete() {
    ip netns exec "$1h" env WINEPREFIX="$2" wineserver -k 2>/dev/null || true
    for ns in h r p; do ip netns del "$1$ns" 2>/dev/null || true; done
}
