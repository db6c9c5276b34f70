#!/usr/bin/env bash
# Every exported function and buffer of the library must be in its dynamic symbol table.
set -euo pipefail
lib=${1:?library}
expected=(openPort closePort setPort request requestVB writeCommand readResponse readResponseVB clearBuffer
    readRaw writeRaw setTimeout getTimeout setFirstTimeout getFirstTimeout setBaud getBaud setProtocol
    getProtocol _getPort setTcpPort setUdpPort errTxt setErrTxt dravlink_version dravlink_last_reason dravlink_link_restorations
    dravlink_serial_devices dravlink_serial_device_path _getOpenedDevices
    getOpenedDevicesVB _showDeviceList showDeviceListVB setDeviceIP setIp _set_tcpipTimeout setMac setMacNew
    response errtxt deviceList devs)
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}')
missing=0
for name in "${expected[@]}"; do
    grep -qx -- "$name" <<<"$symbols" || { echo "missing export: $name"; missing=1; }
done
# The link classes travel with their virtual tables; the internals stay hidden.
for class in 8USERINST 6STXETX 8COM_PORT 5RS485 3USB 5TCPIP; do
    grep -qx -- "_ZTV$class" <<<"$symbols" || { echo "missing class: $class"; missing=1; }
done
for hidden in instTable instCount findInstance reportError statusOf kStatusTextTable storedName; do
    grep -q -- "$hidden" <<<"$symbols" && { echo "internal symbol exported: $hidden"; missing=1; }
done
exit $missing
