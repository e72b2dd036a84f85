# Waits for a simulator started in the background, for the tests and the
# demo. Sourced:
#   . tools/wait-for.sh
#   wait_ready LOG SECONDS PID MESSAGE  # until LOG says "ready"
#   wait_gone PID SECONDS               # until PID has ended, at most SECONDS
# wait_ready returns 1, with MESSAGE and the log on standard error, once
# SECONDS have passed or the process PID has ended (an empty PID: not
# watched).
wait_ready() {
    _ready_log=$1 _ready_polls=$(($2 * 5)) _ready_pid=$3 _ready_message=$4
    _ready_waited=0
    until grep -q ready "$_ready_log" 2>/dev/null; do
        sleep 0.2
        _ready_waited=$((_ready_waited + 1))
        if [ $_ready_waited -gt $_ready_polls ] ||
            { [ -n "$_ready_pid" ] && ! kill -0 "$_ready_pid" 2>/dev/null; }; then
            echo "$_ready_message" >&2
            cat "$_ready_log" >&2
            return 1
        fi
    done
}

wait_gone() {
    _gone_polls=$(($2 * 10))
    _gone_waited=0
    while kill -0 "$1" 2>/dev/null && [ $_gone_waited -lt $_gone_polls ]; do
        sleep 0.1
        _gone_waited=$((_gone_waited + 1))
    done
}
