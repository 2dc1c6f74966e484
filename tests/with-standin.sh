#!/usr/bin/env bash
# Runs a command with the environment of a running stand-in server: with-standin.sh FAMILY COMMAND...
set -euo pipefail
family=$1; shift
dir=${PELLUCID_STANDIN_DIR:?PELLUCID_STANDIN_DIR is not set}
# shellcheck disable=SC1090
source "$dir/$family/env.sh"
export PELLUCID_FAMILY=$family
# The repository, for tests that stop and start the stand-in.
PELLUCID_SOURCE_DIR=${PELLUCID_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)}
export PELLUCID_SOURCE_DIR
exec "$@"
