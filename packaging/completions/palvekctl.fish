# fish completion for palvekctl: its commands, each command's options, and for --port the ports
# palvekctl itself lists.

set -l commands ports read write move assign forget doctor
complete -c palvekctl -f
complete -c palvekctl -n "not __fish_seen_subcommand_from $commands" -a "$commands"
complete -c palvekctl -n "not __fish_seen_subcommand_from $commands" -l help -d 'usage'
complete -c palvekctl -n "not __fish_seen_subcommand_from $commands" -l version -d 'version'
complete -c palvekctl -l lang -x -a 'ja en' -d 'language of what palvekctl says'
complete -c palvekctl -n "__fish_seen_subcommand_from $commands" -l json -d 'one JSON value on standard output'
complete -c palvekctl -n "__fish_seen_subcommand_from read write move assign forget doctor" -l port -r \
    -a '(palvekctl ports 2>/dev/null | string split -f1 \t; __fish_complete_path (commandline -ct))' \
    -d "the board's serial port"
complete -c palvekctl -n "__fish_seen_subcommand_from read write move assign" -l speed -x -a '115.2k 625k 1.25M' -d 'bus speed'
complete -c palvekctl -n "__fish_seen_subcommand_from write move" -l id -x -a '(seq 0 31)' -d 'servo ID'
complete -c palvekctl -n "__fish_seen_subcommand_from read write move" -l monitor -d 'traffic monitor on standard error'
complete -c palvekctl -n "__fish_seen_subcommand_from write" -l verify -d 'read the servo again'
complete -c palvekctl -n "__fish_seen_subcommand_from assign" -l from -x -a '(seq 0 31)' -d 'first ID to give'
complete -c palvekctl -n "__fish_seen_subcommand_from assign" -l to -x -a '(seq 0 31)' -d 'last ID to give'
complete -c palvekctl -n "__fish_seen_subcommand_from doctor" -l probe -d 'also ask the board and the servo'
