// Stand-in for the collector's generations, replaced when generational
// collection is built in this folder: the collector marks and sweeps the
// whole slot table in one go, so there are no generation records to number.
#pragma once

// Numbers the collector's four generation records 0..3 (before a data load).
void GC_NumberGenerations();
