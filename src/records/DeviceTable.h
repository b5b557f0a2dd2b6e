#pragma once
// The records database's device table, device_record: one row per device that reached a
// result, as the device journal keeps it, forwarded from the journal. Its key is the
// record's uid (handler name and journal sequence number), so a record sent again after an
// outage is passed over. The work report browser reads it: the devices behind a work
// report row, and a search by serial number or device name.
#include <cstddef>
#include <string>
#include <vector>

#include "journal/DeviceRecord.h"
#include "records/Query.h"
#include "records/Statements.h"

namespace records {

inline constexpr const char* kDeviceTable = "device_record";

// Inserts the record unless a row of its uid is there. True when it is in the table.
bool InsertDeviceRecord(CQuery& q, const journal::DeviceRecord& r);

// The devices counted in a work report row (device, eprj_file, date1), oldest first.
bool DevicesOfRow(CQuery& q, const WorkReportKey& key, std::vector<journal::DeviceRecord>& rows);

// The devices whose serial number or device name contains the text (letters without
// regard to case), newest first, at most `limit`.
bool FindDevices(CQuery& q, const std::string& text, std::size_t limit, std::vector<journal::DeviceRecord>& rows);

// "PASS", "FAIL" or "" for the record's tube.
std::string TubeName(int tube);

// The records as UTF-8 CSV (RFC 4180): a header row, fields quoted where they hold a
// comma, a quote or a line break (quotes doubled), lines ended by CR LF.
std::string DevicesCsv(const std::vector<journal::DeviceRecord>& rows);
// The header row's names, in order.
const std::vector<std::string>& DeviceCsvColumns();
// One field as RFC 4180 wants it.
std::string CsvField(const std::string& text);

}  // namespace records
