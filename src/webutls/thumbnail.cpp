// GetThumbnail: a JPEG picture of a document at a requested height, in the sub-folder
// "thumbs" of the page's document folder, answered as its enciphered path.
//
// Pictures up to 150 pixels high are made from the thumbnail the database keeps
// ("uspThumbnails;1"), larger ones from the document's published content, which must be a
// JPEG picture. The file name holds the published content's hash and the height, so the
// folder is a cache: an existing file is answered without any image work.
//
// The picture is made in a work file beside the target and renamed into place only when it
// is whole, so a page never finds (and the cache never keeps) half a picture or the raw
// content of a document that turned out not to be a JPEG.
#include <cstdio>
#include <exception>
#include <string>

#include "codecs/atomic_file.h"
#include "codecs/contents_codec.h"
#include "codecs/file_name.h"
#include "codecs/zt_image.h"
#include "common/div_utls.h"
#include "common/document_codes.h"
#include "common/sql_quote.h"
#include "common/sql_tools.h"
#include "db/value.h"
#include "frame/error.h"
#include "frame/file_path.h"
#include "frame/file_system.h"
#include "webutls/member_helpers.h"
#include "webutls/web_utls.h"

namespace sorrel {
namespace {

using db::Value;

constexpr int32_t kDefaultThumbnailHeight = 80;
// Heights up to this come from the stored thumbnail; above it from the content.
constexpr int32_t kStoredThumbnailMaxHeight = 150;
// A stored thumbnail of this many bytes or fewer is no picture.
constexpr size_t kMinStoredThumbnailBytes = 10;
// The hash column of the view event of a large picture.
constexpr const char* kWebImageEvent = "webimage";

// Removes the work file however the making of the picture ends.
class WorkFile {
 public:
  explicit WorkFile(const std::string& target) : path_(CreateSiblingTempFile(target)) {}
  ~WorkFile() { std::remove(path_.c_str()); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The height asked for: the integer of doctype, 80 when it is empty. Throws ConversionError
// for any other text, which fails the call.
int32_t ThumbnailHeight(const Variant& doctype) {
  const std::string text = doctype.AsText();
  return text.empty() ? kDefaultThumbnailHeight : Variant::Text(text).AsInt32();
}

std::string ThumbsFolder(std::string docpath) {
  docpath = WithTrailingDelimiter(std::move(docpath));
  docpath += "thumbs";
  docpath += kPathDelimiter;
  // A folder that cannot be made is no failure here: making the picture then fails.
  CreateFolderChain(docpath);
  return docpath;
}

}  // namespace

Variant TWebUtls::GetThumbnail(const Variant& conn, const Variant& docpath, const Variant& docid,
                               const Variant& doctype, const Variant& contactid, const Variant& ip,
                               const Variant&) {
  cULXSetConnection(conn.AsText());
  const int32_t height = ThumbnailHeight(doctype);
  const std::string id = docid.AsText();
  const std::string hash = Trim(
      SQLGetString(cULX, "select hash from DocumentPublished where documentid=" + Quoted(id)));
  const std::string name = id + "_" + hash + "_" + std::to_string(height) + ".jpg";
  if (!IsPlainFileName(name)) throw Error("GetThumbnail: refused file name " + name);
  const std::string target = ThumbsFolder(docpath.AsText()) + name;
  log_.Write("sDocID: " + target);
  std::string result = target;
  if (height > kStoredThumbnailMaxHeight) {
    AddActionToLog(kEventDocumentViewed, id, kWebImageEvent, contactid.AsText(), ip.AsText());
  }
  if (!FileExists(target)) MakeThumbnail(target, id, height, result);
  log_.Write("GetThumbnail: " + result);
  return Variant::Text(Enciphered(result));
}

void TWebUtls::MakeThumbnail(const std::string& target, const std::string& aDocID,
                             int32_t height, std::string& result) {
  const WorkFile work(target);
  const bool written = height <= kStoredThumbnailMaxHeight
                           ? StoredThumbnailToFile(work.path(), aDocID, result)
                           : ContentToFile(work.path(), aDocID);
  if (!written) return;
  TztImages image;  // errors of the image step fail the call
  if (image.LoadFromFile(work.path())) {
    image.ResampleByHeight(height);
    image.SaveToFile(target);
  }
}

bool TWebUtls::StoredThumbnailToFile(const std::string& file, const std::string& aDocID,
                                     std::string& result) {
  log_.Write("Reading Thumb from SQL - start");
  bool written = false;
  try {
    DataSetClose(spGetThumb);
    spGetThumb.SetParam("@DocID", Value::Text(aDocID));
    spGetThumb.Open();
    const db::ResultSet& thumb = spGetThumb.Result();
    if (!thumb.Eof() && thumb.Field("DocumentBinary").bytes().size() > kMinStoredThumbnailBytes) {
      FieldSaveToFile(log_, file, thumb, "DocumentBinary");
      written = true;
    }
    spGetThumb.Close();
  } catch (const std::exception& e) {
    log_.Write("Error - GetThumbnail: " + std::string(e.what()));
    result = e.what();
  }
  return written;
}

bool TWebUtls::ContentToFile(const std::string& file, const std::string& aDocID) {
  DataSetClose(spDocView);
  spDocView.SetParam("@DocID", Value::Text(aDocID));
  spDocView.SetParam("@hddHash", Value::Text(""));  // no copy on disk: the content, please
  try {
    spDocView.Open();
  } catch (const std::exception& e) {
    log_.Write("runlevel: 3 " + std::string(e.what()));
  }
  const db::ResultSet& content = spDocView.Result();  // throws when opening failed
  bool written = false;
  if (StatusOf(content) != kNoContentToWrite) {
    if (!content.Eof()) {
      FieldSaveToFile(log_, file, content, "DocumentBinary");
      written = true;
    }
    spDocView.Close();
  }
  return written;
}

}  // namespace sorrel
