# The release tool, one concern a module; imports run one way, from the
# command line (cli) down to the formats:
#   cli -> build, verify -> verdicts, contents, authenticode, machine, source
#       -> buildinfo -> zipform -> processes, outcome
