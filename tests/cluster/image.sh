#!/bin/bash
# The container image: built with scripts/build-image.sh from the package of this build,
# on a base made from Debian's archive (no registry is reachable in CI). One shard runs in it
# as platforms start it (any UID, a read-only root, no network, no capabilities) and merges
# with the other into what one run gives; the default memory bound follows the container's
# limit; where /tmp cannot take the run's private folder the run ends at once and says why;
# and the README's Kubernetes job runs, each pod with podman, as written.
#   image.sh TOOL_DIR README DATA BUILD_DIR SOURCE_DIR
set -u
export TOOL_DIR=$1 README=$2 DATA=$3 BUILD_DIR=$4 SOURCE_DIR=$5
. "$(dirname "$0")/common.sh"
command -v podman > /dev/null || skip "podman is not installed"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"
python3 -c 'import yaml' 2> /dev/null || skip "python3-yaml is not installed"
[ "$(id -u)" -eq 0 ] || skip "the test builds with rootful podman"

WORK=$(mktemp -d /tmp/tessaloom-image-test.XXXXXX)
chmod 755 "$WORK"
IMAGE=localhost/tessaloom:test-$$
cleanup() {
    podman image rm -f "$IMAGE" > /dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
own_home "$WORK"
export PATH="$TOOL_DIR:$PATH"
start=$(date +%s)

# The base, kept between runs as a cache: debootstrap takes minutes.
BASE_IMAGE=localhost/debian-bootstrap:12
if ! podman image exists "$BASE_IMAGE"; then
    root="$WORK/rootfs"
    debootstrap --variant=minbase bookworm "$root" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}" \
        > "$WORK/debootstrap.log" 2>&1 || fail "debootstrap: $(tail -5 "$WORK/debootstrap.log")"
    tar -C "$root" -c . | podman import - "$BASE_IMAGE" > /dev/null || fail "podman import failed"
    rm -rf "$root"
fi
# Where podman's defaults do not fit the machine (a container inside a container: limits
# above our own hard limits, cgroups v1 and v2 mixed, which crun refuses), a configuration
# of the test's own: this machine's limits, and runc where it is installed.
if ! out=$(podman run --rm --network none "$BASE_IMAGE" true 2>&1); then
    {
        echo '[containers]'
        echo "default_ulimits = [\"nofile=$(ulimit -Sn):$(ulimit -Hn)\", \"nproc=4096:4096\"]"
        if command -v runc > /dev/null; then
            printf '[engine]\nruntime = "runc"\n'
        fi
    } > "$WORK/containers.conf"
    export CONTAINERS_CONF="$WORK/containers.conf"
    if ! again=$(podman run --rm --network none "$BASE_IMAGE" true 2>&1); then
        skip "podman cannot run a container here: $out; with this machine's limits and runc: $again"
    fi
    echo "note: podman runs here with $(tr '\n' ' ' < "$CONTAINERS_CONF")"
fi

cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" > "$WORK/cpack.log" 2>&1 ||
    fail "making the package: $(tail -5 "$WORK/cpack.log")"
deb=$(echo "$WORK"/package/tessaloom_*.deb)
IMAGE=$IMAGE BASE_IMAGE=$BASE_IMAGE bash "$SOURCE_DIR/scripts/build-image.sh" --debootstrap "$deb" \
    > "$WORK/build.log" 2>&1 || fail "building the image: $(tail -20 "$WORK/build.log")"
echo "ok: image built in $(($(date +%s) - start)) s"

podman run --rm "$IMAGE" --version | grep -q '^tessaloom-extract ' || fail "--version in the image"
uid=$(podman run --rm --entrypoint id "$IMAGE" -u)
[ "$uid" != 0 ] || fail "the image runs as root"

# Started as platforms start it: a UID of no user in the image (as OpenShift assigns them),
# a read-only root (podman mounts a tmpfs on /tmp), no network, no capabilities.
stranger=$((20000 + RANDOM % 40000))
hardened=(--rm --read-only --user "$stranger" --network none --cap-drop ALL)
# The one line that says where LibreOffice's profile went instead of the image's home.
warning="tessaloom-extract: the cache folder /home/tessaloom/.cache/Brovantis/Tessaloom is not used: /home/tessaloom cannot be used (it belongs to user tessaloom); LibreOffice's profile is kept in /tmp/tessaloom-run-"

mkdir -p "$WORK/run" && cd "$WORK/run" || fail "no run folder"
make_list 2
one_run
# Shard 1 in the container, the list and the files at the same paths; shard 2 here.
status=0
podman run "${hardened[@]}" -v "$WORK/run:$WORK/run:ro" "$IMAGE" \
    --null --files-from "$WORK/run/files.lst" --format jsonl --shard 1/2 > shard-1.jsonl \
    2> shard-1.err || status=$?
[ "$status" -le 1 ] || fail "the shard in the container as UID $stranger: exit status $status: $(cat shard-1.err)"
grep -q '"complete":true' shard-1.jsonl || fail "the container's shard is not complete: $(cat shard-1.err)"
[ "$(grep -c -F "$warning" shard-1.err)" = 1 ] || fail "not one warning about the profile's folder: $(cat shard-1.err)"
others=$(grep -v -F "$warning" shard-1.err | grep -v -x -F -f whole.err)
[ -z "$others" ] || fail "the shard in the container said more than one run: $others"
echo "ok: a shard as UID $stranger with a read-only root: $(grep -F "$warning" shard-1.err)"
tessaloom-extract --null --files-from files.lst --format jsonl --shard 2/2 > shard-2.jsonl 2> /dev/null
status=0
tessaloom-extract --merge --format csv shard-*.jsonl > addresses.csv 2> merge.err || status=$?
expect_one_run "a shard in the container" "$status" merge.err

# Its private folder goes with the run.
left=$(podman run "${hardened[@]}" -v "$WORK/run:$WORK/run:ro" --entrypoint /bin/sh "$IMAGE" \
    -c "tessaloom-extract '$WORK/run/sheets/small-1.ods' > /dev/null 2>&1; ls -A /tmp")
case "$left" in
    *tessaloom-run-*) fail "the run left its private folder in /tmp: $left" ;;
esac
echo "ok: nothing of the run left in /tmp"

# The default memory bound follows the container's memory limit: a quarter of 1200 MB for
# its one LibreOffice, so a (sparse) file of 400 MB is refused before it is copied; the
# machine's memory would allow it.
mkdir -p config/Brovantis
printf '[Tessaloom]\nSuites=1\n' > config/Brovantis/Brovantis.ini
chmod -R a+rX config
truncate -s 400M big.ods
status=0
podman run "${hardened[@]}" --memory 1200m -e XDG_CONFIG_HOME="$WORK/run/config" \
    -v "$WORK/run:$WORK/run:ro" "$IMAGE" "$WORK/run/big.ods" > big.out 2> big.err || status=$?
[ "$status" = 1 ] || fail "a file larger than the bound: exit status $status: $(cat big.err)"
grep -q '(300 MB, SuiteMemoryLimitMB)' big.err || fail "the bound in a container of 1200 MB: $(cat big.err)"
echo "ok: the memory bound follows the container's: $(grep SuiteMemoryLimitMB big.err)"

# Where /tmp cannot take the run's folder either, the run ends at once and says why.
refused() {
    local what=$1 says=$2 status=0
    shift 2
    podman run --rm --network none --cap-drop ALL "$@" -v "$WORK/run:$WORK/run:ro" "$IMAGE" \
        "$WORK/run/sheets/small-1.ods" > refused.out 2> refused.err || status=$?
    [ "$status" = 3 ] || fail "$what: exit status $status: $(cat refused.err)"
    [ "$(cat refused.err)" = "$says" ] || fail "$what: $(cat refused.err)"
    [ ! -s refused.out ] || fail "$what: it printed addresses"
    echo "ok: $what: $says"
}
home_ro="tessaloom-extract: The folder /home/tessaloom cannot be written (Read-only file system), and no private folder can be made instead:"
why="LibreOffice is started with a private profile kept there; without it LibreOffice cannot be used."
refused "a read-only root without a writable /tmp" \
    "$home_ro /tmp cannot be written (Read-only file system). $why" --read-only --read-only-tmpfs=false
# A plain emptyDir is a folder of the node made 0777: a folder of ours bound there (podman
# gives a tmpfs on /tmp the mode of the image's /tmp whatever mode is asked for).
mkdir -p "$WORK/open-tmp" && chmod 0777 "$WORK/open-tmp"
refused "a /tmp anyone may write to without the sticky bit (a plain emptyDir)" \
    "$home_ro /tmp cannot be used (other users may write in it). $why" --read-only \
    -v "$WORK/open-tmp:/tmp"

# The README's Kubernetes job as written: each index run with podman the way the kubelet
# runs the pod, its user, security context, memory limit and volumes taken from the YAML
# (fsGroup applied to the data volume as the kubelet applies it), then the README's merge.
k8s="$WORK/k8s"
mkdir -p "$k8s/data/out" "$k8s/data/sheets" && cd "$k8s" || fail "no k8s folder"
cp "$WORK/run/sheets/"* data/sheets/
: > data/files.lst
for f in "$WORK/run/sheets/"*; do
    printf '/data/sheets/%s\0' "$(basename "$f")" >> data/files.lst
done
printf '/data/sheets/gone.ods\0' >> data/files.lst
readme_block "A Kubernetes indexed job" > job.yaml
[ -s job.yaml ] || fail "no Kubernetes job in the README"
pod_args() {
    python3 - "$@" << 'PY'
import sys, yaml
job_file, index, data, image, work = sys.argv[1:6]
# The mapping below `parent` that holds `key` (a job's body holds its pod template; the
# template's body holds the containers).
holding = lambda parent, key: next(v for v in parent.values() if isinstance(v, dict) and key in v)
job = holding(yaml.safe_load(open(job_file)), "template")
assert job["completionMode"] == "Indexed", "not an indexed job"
pod = holding(job["template"], "containers")
(c,) = pod["containers"]
psc = pod.get("securityContext", {})
csc = c.get("securityContext", {})
size = lambda q: q.replace("Gi", "g").replace("Mi", "m")
args = ["run", "--rm", "--network", "none"]
user, group, fs_group = psc.get("runAsUser"), psc.get("runAsGroup"), psc.get("fsGroup")
assert not psc.get("runAsNonRoot") or (user or 0) != 0, "runAsNonRoot without a user"
if user is not None:
    args += ["--user", str(user) if group is None else "%s:%s" % (user, group)]
if fs_group is not None:
    args += ["--group-add", str(fs_group)]
if csc.get("readOnlyRootFilesystem"):
    args += ["--read-only", "--read-only-tmpfs=false"]
if csc.get("allowPrivilegeEscalation") is False:
    args += ["--security-opt", "no-new-privileges"]
for cap in csc.get("capabilities", {}).get("drop", []):
    args += ["--cap-drop", cap]
memory = c.get("resources", {}).get("limits", {}).get("memory")
if memory:
    args += ["--memory", size(memory)]
volumes = {v["name"]: v for v in pod["volumes"]}
for mount in c["volumeMounts"]:
    v = volumes[mount["name"]]
    if "persistentVolumeClaim" in v:
        args += ["-v", "%s:%s" % (data, mount["mountPath"])]
    elif (v["emptyDir"] or {}).get("medium") == "Memory":
        # A tmpfs mounted without a mode: 1777, sticky. The kubelet then gives it to fsGroup
        # (group and setgid bit), which podman cannot do for a tmpfs and which nothing of the
        # run depends on.
        opts = "rw,mode=1777"
        if "sizeLimit" in v["emptyDir"]:
            opts += ",size=" + size(v["emptyDir"]["sizeLimit"])
        args += ["--tmpfs", "%s:%s" % (mount["mountPath"], opts)]
    else:
        raise SystemExit("a volume the test does not know: %r" % v)
args += ["-e", "JOB_COMPLETION_INDEX=" + index, "--entrypoint", c["command"][0], image]
args += c["command"][1:] + c["args"]
sys.stdout.write("\0".join(args) + "\0")
PY
}
# The volume as fsGroup leaves it: group 10001, writable by the group, new files in it too.
chgrp -R 10001 data && chmod -R g+rwX data && find data -type d -exec chmod g+s {} +
entries=$(tr -cd '\0' < data/files.lst | wc -c)
completions=$(python3 -c 'import sys, yaml
print(next(v["completions"] for v in yaml.safe_load(open(sys.argv[1])).values()
           if isinstance(v, dict) and "completions" in v))' job.yaml)
for index in $(seq 0 $((completions - 1))); do
    mapfile -d '' args < <(pod_args job.yaml "$index" "$k8s/data" "$IMAGE" "$WORK") ||
        fail "the README's job cannot be run here"
    [ "${#args[@]}" -gt 5 ] || fail "the README's job cannot be run here"
    status=0
    podman "${args[@]}" > "pod-$index.out" 2> "pod-$index.err" || status=$?
    [ "$status" = 0 ] || fail "index $index of the README's job: exit status $status: $(cat "pod-$index.err")"
    # A shard with no file to read starts no LibreOffice, so needs no profile.
    warned=$(grep -c "is not used: /home/tessaloom cannot be written (Read-only file system)" "pod-$index.err")
    [ "$warned" = "$((index < entries ? 1 : 0))" ] ||
        fail "index $index of $entries files: $warned warnings about the profile's folder: $(cat "pod-$index.err")"
done
readme_block "then, with the volume mounted at" | grep -v '^kubectl' |
    sed "s|/data/|$k8s/data/|g" > merge.sh
status=0
sh merge.sh 2> merge.err || status=$?
[ "$status" = 1 ] || fail "the README's merge of the job's shards: exit status $status: $(cat merge.err)"
tr '\0' '\n' < data/files.lst | sed "s|^/data/|$k8s/data/|" | tr '\n' '\0' > host.lst
tessaloom-extract --null --files-from host.lst > whole.txt 2> /dev/null
cmp -s addresses.txt whole.txt || fail "the README's job gave other addresses: $(diff whole.txt addresses.txt)"
echo "ok: the README's Kubernetes job, $completions pods as UID 10001 with a read-only root, gives one run's $(wc -l < whole.txt) addresses"
echo "ok: image in $(($(date +%s) - start)) s"
