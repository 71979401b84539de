#!/usr/bin/env bash
# The weights of face-api's age and gender network (MIT licensed), from which the face service's
# gender model is written, into third_party/gender_model/.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/npm-files.sh @vladmandic/face-api@1.7.15 third_party/gender_model \
  model/age_gender_model-weights_manifest.json model/age_gender_model.bin
