// Whether this machine's KVM can run the guest. /dev/kvm may open on a machine that is itself a
// virtual machine whose processor offers no virtualisation extensions: simple code then runs,
// but a Linux guest hangs in its first steps. So the processor's flags are asked as well.
#pragma once

namespace palvek::usbtier {

bool KvmUsable();

}  // namespace palvek::usbtier
