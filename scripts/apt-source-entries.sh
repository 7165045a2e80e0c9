#!/usr/bin/env bash
# Prints, in the deb822 form, the deb-src entries that mirror this machine's
# own binary entries for its release: the same addresses, suites (updates and
# security included), components and keys, read from both sources.list forms.
# Suites another deb-src entry already serves are left out, and so are
# entries for other distributions (their suites are not named after this
# release), which may publish no sources at all.
#   apt-source-entries.sh [OWN_FILE]   OWN_FILE: the file the output goes to,
#                                      itself not read
set -euo pipefail
own=${1:-}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "apt-source-entries: no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

one_line=()
deb822=()
if [ -f "${list:-}" ]; then one_line+=("$list"); fi
for f in "${parts:-}"*.list; do if [ -f "$f" ] && [ "$f" != "$own" ]; then one_line+=("$f"); fi; done
for f in "${parts:-}"*.sources; do if [ -f "$f" ] && [ "$f" != "$own" ]; then deb822+=("$f"); fi; done

# "URI SUITE" pairs some other deb-src entry serves already.
covered=$(apt-get indextargets --no-release-info 'Target-Of: deb-src' 2>/dev/null |
  awk -v own="$own" '
    /^Repo-URI: / { uri = $2 } /^Release: / { rel = $2 }
    /^Sourcesentry: / { src = $2; sub(/:[0-9]+$/, "", src) }
    /^$/ { if (uri != "" && src != own) { sub(/\/$/, "", uri); print uri " " rel }; uri = rel = src = "" }
    END { if (uri != "" && src != own) { sub(/\/$/, "", uri); print uri " " rel } }' | sort -u || true)

{
  # One-line entries become stanzas: deb [options] URI SUITE COMPONENT...
  for f in "${one_line[@]}"; do
    awk '
      { sub(/#.*/, "") }
      $1 != "deb" { next }
      {
        i = 2; signed = ""; trusted = ""
        if ($2 ~ /^\[/) {
          opts = ""
          for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
          gsub(/[][]/, "", opts)
          n = split(opts, o, " ")
          for (k = 1; k <= n; k++) {
            if (o[k] ~ /^signed-by=/) { signed = substr(o[k], 11); gsub(/,/, " ", signed) }
            if (o[k] ~ /^trusted=/) trusted = substr(o[k], 9)
          }
        }
        uri = $(i); suite = $(i + 1); comps = ""
        for (k = i + 2; k <= NF; k++) comps = comps (comps == "" ? "" : " ") $k
        printf "URIs: %s\nSuites: %s\nComponents: %s\n", uri, suite, comps
        if (signed != "") printf "Signed-By: %s\n", signed
        if (trusted != "") printf "Trusted: %s\n", trusted
        print ""
      }' "$f"
  done
  # deb822 stanzas with the deb type: the fields that say where and whose.
  for f in "${deb822[@]}"; do
    awk '
      function flush() {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no" && body != "") printf "%s\n\n", body
        types = ""; enabled = ""; body = ""; keep = 0
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (keep) body = body "\n" $0; next }
      {
        field = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
        sub(/^[ \t]+/, "", value)
        keep = 0
        if (field == "types") types = value
        else if (field == "enabled") enabled = value
        else if (field == "uris" || field == "suites" || field == "components" || field == "signed-by" || field == "trusted") {
          keep = 1
          body = body (body == "" ? "" : "\n") $0
        }
      }
      END { flush() }' "$f"
  done
} | awk -v codename="$codename" -v covered="$covered" '
  # Each stanza once per URI, with only the suites of this release that no
  # deb-src entry serves yet; stanzas left without a suite are dropped.
  BEGIN {
    n = split(covered, c, "\n")
    for (k = 1; k <= n; k++) have[c[k]] = 1
    RS = ""; FS = "\n"
  }
  {
    uris = ""; suites = ""; rest = ""
    for (k = 1; k <= NF; k++) {
      line = $k
      if (tolower(line) ~ /^uris:/) { uris = line; sub(/^[^:]*:[ \t]*/, "", uris) }
      else if (tolower(line) ~ /^suites:/) { suites = line; sub(/^[^:]*:[ \t]*/, "", suites) }
      else rest = rest line "\n"
    }
    nu = split(uris, u, /[ \t]+/)
    ns = split(suites, s, /[ \t]+/)
    for (a = 1; a <= nu; a++) {
      uri = u[a]; key = uri; sub(/\/$/, "", key)
      kept = ""
      for (b = 1; b <= ns; b++) {
        if (s[b] != codename && index(s[b], codename "-") != 1) continue
        if ((key " " s[b]) in have || (key "|" s[b]) in seen) continue
        seen[key "|" s[b]] = 1
        kept = kept (kept == "" ? "" : " ") s[b]
      }
      if (kept != "") printf "Types: deb-src\nURIs: %s\nSuites: %s\n%s\n", uri, kept, rest
    }
  }'
