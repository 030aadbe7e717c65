// The table of the drop-file formats: one row for every kind, each name its own, and a reader
// for every kind that has a drop file.
#include "setup/dropfiles/drop_file_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DropFileFormats, EveryKindHasItsOwnRow) {
    std::set<std::string> names;
    for (int k = 0; k <= static_cast<int>(DropFileKind::Local); ++k) {
        const auto kind = static_cast<DropFileKind>(k);
        const DropFileFormat& format = DropFileFormatOf(kind);
        SCOPED_TRACE(std::string(format.name));
        EXPECT_EQ(format.kind, kind);
        EXPECT_TRUE(names.insert(std::string(format.name)).second);
        EXPECT_EQ(format.read == nullptr, kind == DropFileKind::Local);
        EXPECT_EQ(format.companionPath == nullptr, format.readCompanion == nullptr);
        EXPECT_EQ(format.write == nullptr, format.writesBack.empty());
        // A row that a path names says how.
        EXPECT_EQ(format.fileName.empty(), format.match == FileNameMatch::None);
    }
}

}  // namespace
