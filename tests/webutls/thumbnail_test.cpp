// GetThumbnail against the demo database: the plant photo (1600 x 1200, stored thumbnail
// 200 x 150), real files in the thumbs folder and the events it records.
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/zt_zip.h"
#include "document_fixture.h"
#include "frame/ascii_case.h"
#include "frame/boundary_error.h"
#include "support/test_jpeg.h"

namespace sorrel::testing {
namespace {

constexpr const char* kPlantPhoto = "20150201000000008";

class ThumbnailTest : public DocumentMembersTest {
 protected:
  Variant Thumbnail(const std::string& docid, const Variant& doctype) {
    Args args{Variant::Text(db_.connection_string()), Variant::Text(files_.path() + "docs"),
              Variant::Text(docid), doctype, Variant::Text(kAnna), Variant::Text("10.0.0.7"),
              Variant::Text("")};
    return web_.Call("GetThumbnail", args);
  }
  std::string ThumbnailPath(const std::string& docid, const std::string& doctype) {
    return Deciphered(Thumbnail(docid, Variant::Text(doctype)));
  }
  std::string Hash(const std::string& docid) {
    return db_.Scalar("select Hash from DocumentPublished where DocumentID = '" + docid + "'");
  }
  // Stores bytes as the document's stored thumbnail or published content.
  void Store(const std::string& table, const std::string& docid, const std::string& bytes) {
    db_.Exec("update " + table + " set DocumentBinary = " + db_.BlobLiteral(bytes) +
             ", SizeOrg = NULL where DocumentID = '" + docid + "'");
  }
  std::string Thumbs() const { return files_.path() + "docs/thumbs/"; }
  // The names in the thumbs folder, sorted, one a line.
  std::string ThumbsFiles() const {
    std::vector<std::string> names;
    if (std::filesystem::exists(Thumbs())) {
      for (const auto& entry : std::filesystem::directory_iterator(Thumbs())) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += name + "\n";
    return out;
  }
  // The description of the boundary error of a call, "" when it did not fail.
  std::string BoundaryFailure(const std::string& docid, const Variant& doctype) {
    try {
      Thumbnail(docid, doctype);
    } catch (const BoundaryError& e) {
      return e.description();
    }
    return std::string();
  }
};

TEST_F(ThumbnailTest, SmallFromTheStoredThumbnailLargeFromTheContentWithTheViewEvent) {
  struct Case {
    const char* doctype;
    const char* height;
    int width;       // of the picture written
    int picture_height;
    bool event;
  };
  const Case cases[] = {
      {"", "80", 106, 80, false},     // empty is 80
      {"150", "150", 200, 150, false},  // the stored 200 x 150 as it is
      {"151", "151", 201, 151, true},  // from the 1600 x 1200 content
      {" 400 ", "400", 533, 400, true},
  };
  int events = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doctype);
    const std::string path = ThumbnailPath(kPlantPhoto, c.doctype);
    EXPECT_EQ(path, Thumbs() + kPlantPhoto + "_" + Hash(kPlantPhoto) + "_" + c.height + ".jpg");
    const JpegFacts facts = ReadJpegFacts(ReadFileBytes(path));
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.picture_height);
    EXPECT_EQ(facts.components, 3);
    if (c.event) ++events;
    EXPECT_EQ(Count("DocumentEvents", "DocumentID = '" + std::string(kPlantPhoto) +
                                          "' and EventType = 7 and Hash = 'webimage'"),
              std::to_string(events));
  }
  EXPECT_EQ(Count("DocumentEvents"), "2");
  EXPECT_EQ(ThumbsFiles().find(".part-"), std::string::npos);
}

// An existing picture is answered as it is: no image work, no procedure (the file here is
// no picture at all, and the procedures could not even run), but the view event still for
// large ones.
TEST_F(ThumbnailTest, AnExistingPictureIsTheAnswerWithoutImageWork) {
  const std::string small = ThumbnailPath(kPlantPhoto, "80");
  const std::string large = ThumbnailPath(kPlantPhoto, "400");
  WriteFileBytes(small, "cached");
  WriteFileBytes(large, "cached too");
  db_.Exec("delete from DocumentThumbnails");
  db_.Exec("update DocumentPublished set DocumentBinary = NULL");
  EXPECT_EQ(ThumbnailPath(kPlantPhoto, "80"), small);
  EXPECT_EQ(ThumbnailPath(kPlantPhoto, "400"), large);
  EXPECT_EQ(ReadFileBytes(small), "cached");
  EXPECT_EQ(ReadFileBytes(large), "cached too");
  EXPECT_EQ(Count("DocumentEvents", "Hash = 'webimage'"), "2");
}

TEST_F(ThumbnailTest, NoPictureToMakeLeavesNoFileButAnswersThePath) {
  Store("DocumentThumbnails", kPlantPhoto, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
  const std::string tiny = ThumbnailPath(kPlantPhoto, "");
  EXPECT_EQ(tiny, Thumbs() + kPlantPhoto + "_" + Hash(kPlantPhoto) + "_80.jpg");
  // Without published content the hash part is empty; nothing is stored for it either.
  const std::string unknown = "20150201000000099";
  EXPECT_EQ(ThumbnailPath(unknown, "80"), Thumbs() + unknown + "__80.jpg");
  EXPECT_EQ(ThumbnailPath(unknown, "400"), Thumbs() + unknown + "__400.jpg");
  EXPECT_EQ(ThumbsFiles(), "");
}

TEST_F(ThumbnailTest, AnErrorReadingTheStoredThumbnailIsTheAnswer) {
  db_.Exec("drop table DocumentThumbnails");
  const std::string answer = ThumbnailPath(kPlantPhoto, "80");
  // The server's message names the table (PostgreSQL in lower case).
  EXPECT_NE(LowerAscii(answer).find("documentthumbnails"), std::string::npos) << answer;
  EXPECT_NE(Log().find("Error - GetThumbnail: "), std::string::npos);
  EXPECT_EQ(ThumbsFiles(), "");
}

// What the image step cannot read, a height that is no integer and a name that would leave
// the folder fail the call, and leave nothing behind that the cache would answer later.
TEST_F(ThumbnailTest, FailuresAtTheBoundaryLeaveNoFileBehind) {
  const std::string photo = Published(kPlantPhoto);
  Store("DocumentThumbnails", kPlantPhoto, "not a zlib stream");  // expands to an empty file
  struct Case {
    std::string docid;
    Variant doctype;
    const char* message;
  };
  const Case cases[] = {
      {kManual, Variant::Text("400"), "Not a JPEG file"},                  // a word document
      {kPlantPhoto, Variant::Text("80"), "Empty input file"},
      {kPlantPhoto, Variant::Text("abc"), ""},
      {kPlantPhoto, Variant::Text("1.5"), ""},
      {"../../escape", Variant::Text("80"), "refused file name"},
      {std::string("2015\n") + kPlantPhoto, Variant::Text("80"), "refused file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.docid + " " + c.doctype.AsText());
    const std::string failure = BoundaryFailure(c.docid, c.doctype);
    ASSERT_FALSE(failure.empty()) << "did not fail";
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
  }
  EXPECT_EQ(ThumbsFiles(), "");
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "escape_"));

  // A photo cut short: the raw content never stays as the picture.
  Store("DocumentPublished", kPlantPhoto, CompressStream(photo.substr(0, photo.size() / 2)));
  EXPECT_NE(BoundaryFailure(kPlantPhoto, Variant::Text("400")).find("Premature end of JPEG file"),
            std::string::npos);
  EXPECT_EQ(ThumbsFiles(), "");
}

}  // namespace
}  // namespace sorrel::testing
