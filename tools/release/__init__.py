# The release tool, one concern a module; imports run one way, from the
# command line (cli) down to the formats:
#   cli -> build, verify -> root, lock, verdicts, contents, provenance, machine,
#       authenticode, source -> buildinfo -> lock -> snapshot -> processes, outcome
# publish (tools/publish, the publish job's decisions) stands apart: it
# needs only outcome, processes and the standard library.
