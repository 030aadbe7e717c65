// The database download: copy, compress and send TOLVANES.DAT through a protocol batch file.
#pragma once

// The download dialogue of the main menu's D.
void DownloadDatabase();
