# Two private network namespaces joined by a veth pair, for the tests and the
# demo: a broadcast sent in one reaches the other and nothing else. Sourced:
#   . tools/netns-pair.sh
#   netns_pair_create TAG      # namespaces ${TAG}h (10.232.0.1/16), ${TAG}p (10.232.0.2/16)
#   netns_pair_delete TAG HOST_PREFIX PRINTER_PREFIX
# Each side runs its own Wine session (its own prefix, so its own wineserver,
# which is where Wine's sockets live); delete ends both sessions first.

netns_pair_create() {
    ip netns add "$1h"
    ip netns add "$1p"
    ip link add "$1a" type veth peer name "$1b"
    ip link set "$1a" netns "$1h"
    ip link set "$1b" netns "$1p"
    ip -n "$1h" addr add 10.232.0.1/16 dev "$1a"
    ip -n "$1p" addr add 10.232.0.2/16 dev "$1b"
    ip -n "$1h" link set lo up
    ip -n "$1p" link set lo up
    ip -n "$1h" link set "$1a" up
    ip -n "$1p" link set "$1b" up
    # The limited broadcast needs a route; these lead only to the peer.
    ip -n "$1h" route add default dev "$1a"
    ip -n "$1p" route add default dev "$1b"
}

netns_pair_delete() {
    ip netns exec "$1h" env WINEPREFIX="$2" wineserver -k 2>/dev/null || true
    ip netns exec "$1p" env WINEPREFIX="$3" wineserver -k 2>/dev/null || true
    ip netns del "$1h" 2>/dev/null || true
    ip netns del "$1p" 2>/dev/null || true
}
