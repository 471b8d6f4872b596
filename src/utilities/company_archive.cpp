/*
 * Backs up one company's tables into a password-protected ZIP archive and restores them from one.
 * A backup writes each table to its own entry file in a scratch folder, hashing the bytes as they
 * are written. It then lists every table with its row count and hash in a text manifest, packs the
 * manifest first and the tables after it, and seals the packed file with a keyed checksum in the
 * ZIP comment. A restore reads the manifest and checks the seal, unpacks into a scratch folder,
 * and compares every entry's hash and the set of entry names against the manifest. Only after that
 * does it load the tables into a staged replacement, which takes the company's place at the end.
 */
#include "utilities/company_archive.h"

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>
#include <variant>

#include "core/private_files.h"
#include "core/text.h"
#include "db/archive.h"
#include "utilities/data_maintenance.h"

namespace asset8::utilities {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestEntry = "MANIFEST";
constexpr std::string_view kManifestTitle = "ASSET8 COMPANY ARCHIVE";
constexpr std::string_view kTablePrefix = "tables/";
constexpr std::string_view kTableMagic = "A8TB";
// Upper limit passed to readEntry for the manifest: 1 MiB.
constexpr std::size_t kMaxManifest = 1 << 20;
// No text or picture of a company comes near this; a length above it is damage.
constexpr std::uint32_t kMaxValueBytes = 256u << 20;

const std::string kDamaged = "The archive is damaged or incomplete.";

// For example, damaged("seal") throws "The archive is damaged or incomplete. (seal)"; with no
// detail, only the fixed text is thrown.
[[noreturn]] void damaged(const std::string& detail = {}) {
  throw BusinessError(detail.empty() ? kDamaged : kDamaged + " (" + detail + ")");
}

// What a value is in a table entry: one tag byte, then its bytes.
enum Tag : unsigned char { Null, Int, Real, Text, Amount, Day, Flag, Bytes };

// Unkeyed libsodium generic hash with the default 32-byte output. hex finalizes the state, so each
// Hash gives one digest.
class Hash {
 public:
  Hash() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES); }
  void update(const char* data, std::size_t n) {
    crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(data), n);
  }
  std::string hex() {
    std::array<unsigned char, crypto_generichash_BYTES> out{};
    crypto_generichash_final(&state_, out.data(), out.size());
    // bin2hex writes a terminating NUL, so the buffer is one byte longer than the 64 hex digits,
    // and pop_back drops that byte.
    std::string h(out.size() * 2 + 1, '\0');
    sodium_bin2hex(h.data(), h.size(), out.data(), out.size());
    h.pop_back();
    return h;
  }

 private:
  crypto_generichash_state state_{};
};

// A table entry being written: buffered, hashed as it goes.
class TableWriter {
 public:
  explicit TableWriter(const fs::path& file) : out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) throw StoreError("Cannot write " + file.string());
  }
  void bytes(const void* p, std::size_t n) {
    buf_.append(static_cast<const char*>(p), n);
    // Bytes go to the hash and to the file together, in file order, once the buffer passes 1 MiB.
    // This keeps the returned checksum equal to a hash of the finished file.
    if (buf_.size() > (1u << 20)) flush();
  }
  void u8(unsigned char v) { bytes(&v, 1); }
  template <typename T>
  void little(T v) {
    // The value's in-memory bytes are written as they are, so the entry is little-endian only
    // because other byte orders fail to build. TableReader reads them back the same way.
    static_assert(std::endian::native == std::endian::little);
    bytes(&v, sizeof v);
  }
  // A 32-bit length, then the bytes, with no terminator.
  void text(std::string_view s) {
    little(static_cast<std::uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  // Each value is one Tag byte followed by its payload: the integer, the double's 64-bit pattern,
  // the amount's units, the date's serial, a flag byte of 0 or 1, or a 32-bit length and the bytes
  // for text and blobs.
  void value(const db::Value& v) {
    std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            u8(Null);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            u8(Int);
            little(x);
          } else if constexpr (std::is_same_v<T, double>) {
            u8(Real);
            little(std::bit_cast<std::uint64_t>(x));
          } else if constexpr (std::is_same_v<T, std::string>) {
            u8(Text);
            text(x);
          } else if constexpr (std::is_same_v<T, Money>) {
            u8(Amount);
            little(x.units());
          } else if constexpr (std::is_same_v<T, Date>) {
            u8(Day);
            little(x.serial());
          } else if constexpr (std::is_same_v<T, bool>) {
            u8(Flag);
            u8(x ? 1 : 0);
          } else {
            u8(Bytes);
            little(static_cast<std::uint32_t>(x.size()));
            bytes(x.data(), x.size());
          }
        },
        v.variant());
  }
  // Call once, after the terminating 0 byte; the final flush makes the returned hash cover the
  // whole entry.
  std::string finish() {
    flush();
    out_.close();
    if (!out_) throw StoreError("Cannot write the archive's table entry");
    return hash_.hex();
  }

 private:
  void flush() {
    hash_.update(buf_.data(), buf_.size());
    out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }
  std::ofstream out_;
  std::string buf_;
  Hash hash_;
};

// A table entry being read back; any read past its end, or a value that cannot be, is
// damage.
class TableReader {
 public:
  // left_ starts at the file size and counts down with each read, so no value can be read past the
  // end of the entry.
  explicit TableReader(const fs::path& file) : in_(file, std::ios::binary) {
    if (!in_) damaged("missing table entry");
    in_.seekg(0, std::ios::end);
    left_ = static_cast<std::uint64_t>(in_.tellg());
    in_.seekg(0);
  }
  void bytes(void* p, std::size_t n) {
    // Both the byte count left and the stream's own result are checked.
    if (n > left_ || !in_.read(static_cast<char*>(p), static_cast<std::streamsize>(n))) damaged();
    left_ -= n;
  }
  unsigned char u8() {
    unsigned char v = 0;
    bytes(&v, 1);
    return v;
  }
  template <typename T>
  T little() {
    T v{};
    bytes(&v, sizeof v);
    return v;
  }
  std::uint32_t length() {
    const auto n = little<std::uint32_t>();
    // A length above 256 MiB, or above what is left of the entry, is rejected before any buffer is
    // made. For example, a length of 4 GiB in a 1 KiB entry is damage, not an allocation.
    if (n > kMaxValueBytes || n > left_) damaged();
    return n;
  }
  std::string text() {
    std::string s(length(), '\0');
    bytes(s.data(), s.size());
    return s;
  }
  db::Value value() {
    // The cases mirror TableWriter::value, tag for tag.
    switch (u8()) {
      case Null:
        return {};
      case Int:
        return db::Value(little<std::int64_t>());
      case Real:
        return db::Value(std::bit_cast<double>(little<std::uint64_t>()));
      case Text:
        return db::Value(text());
      case Amount:
        return db::Value(Money::fromUnits(little<std::int64_t>()));
      case Day:
        // The serial is read as 32 bits, and amounts and integers as 64 bits.
        return db::Value(Date::fromSerial(little<std::int32_t>()));
      case Flag:
        return db::Value(u8() != 0);
      case Bytes: {
        db::Blob b(length());
        bytes(b.data(), b.size());
        return db::Value(std::move(b));
      }
      default:
        damaged("unknown value");
    }
  }
  // Used after the 0 terminator to reject trailing bytes.
  bool atEnd() const { return left_ == 0; }

 private:
  std::ifstream in_;
  std::uint64_t left_ = 0;
};

// For an unchanged entry this gives the same digest TableWriter::finish returned. The last, short
// read fails the stream, but its gcount bytes are still hashed before the loop stops.
std::string fileHash(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) damaged("missing table entry");
  Hash h;
  std::array<char, 65536> buf{};
  while (in) {
    in.read(buf.data(), buf.size());
    h.update(buf.data(), static_cast<std::size_t>(in.gcount()));
  }
  return h.hex();
}

// A folder of the scratch folder for one run, removed with its contents.
class Scratch {
 public:
  // The name joins the purpose, the process id and a per-process counter, for example
  // backup-ABC-4321-0, so concurrent runs get separate folders. Anything left over under that name
  // is cleared first.
  Scratch(const app::Catalogue& catalogue, const std::string& what) {
    path_ = catalogue.installation().tempFolder() /
            (what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
    fs::remove_all(path_);
    files::createPrivateFolders(path_);
  }
  // Errors are swallowed through error_code, so cleanup never throws while the stack unwinds.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  fs::path path_;
};

// The seal: a checksum of every byte of the archive, keyed by its password, in the ZIP
// archive's comment. The encryption vouches for each entry's content; the seal also
// covers the headers and directory around them, so that no byte of the file can change
// unnoticed.
constexpr std::string_view kSealMark = "A8SEAL1 ";
constexpr std::size_t kEndRecord = 22;  // the end-of-directory record without comment

// The key is the unkeyed hash of a fixed text plus the password, sized to the key length, so the
// same password always yields the same key.
std::array<unsigned char, crypto_generichash_KEYBYTES> sealKey(const std::string& password) {
  std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
  const std::string material = "asset8 archive seal\n" + password;
  crypto_generichash(key.data(), key.size(),
                     reinterpret_cast<const unsigned char*>(material.data()), material.size(),
                     nullptr, 0);
  return key;
}

// Keyed checksum of the first `length` bytes of the file, hex.
std::string sealOf(const fs::path& file, std::uint64_t length, const std::string& password) {
  const auto key = sealKey(password);
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.data(), key.size(), crypto_generichash_BYTES);
  std::ifstream in(file, std::ios::binary);
  std::array<char, 65536> buf{};
  // Exactly `length` bytes are hashed, in 64 KiB blocks; a file shorter than that leaves length
  // above 0 and counts as damage.
  while (length > 0 && in) {
    in.read(buf.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(buf.size(), length)));
    const auto got = static_cast<std::uint64_t>(in.gcount());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()), got);
    length -= got;
  }
  if (length != 0) damaged("seal");
  std::array<unsigned char, crypto_generichash_BYTES> out{};
  crypto_generichash_final(&state, out.data(), out.size());
  std::string h(out.size() * 2 + 1, '\0');
  sodium_bin2hex(h.data(), h.size(), out.data(), out.size());
  h.pop_back();
  return h;
}

}  // namespace

void sealArchive(const fs::path& file, const std::string& password) {
  const auto size = fs::file_size(file);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  std::array<unsigned char, kEndRecord> end{};
  f.seekg(static_cast<std::streamoff>(size - kEndRecord));
  f.read(reinterpret_cast<char*>(end.data()), end.size());
  // The packed file must end with an end-of-central-directory record: the signature bytes PK 5 6
  // and a zero comment length in its last two bytes.
  if (!f || end[0] != 0x50 || end[1] != 0x4b || end[2] != 5 || end[3] != 6 || end[20] || end[21])
    throw StoreError("Cannot seal " + file.string());
  const std::size_t commentLength = kSealMark.size() + crypto_generichash_BYTES * 2;
  const char lengthBytes[2] = {static_cast<char>(commentLength & 0xff),
                               static_cast<char>(commentLength >> 8)};
  // The comment length is written and flushed before hashing. The sealed bytes then include the
  // end record as it will finally read, with length 72 (8 mark characters plus 64 hex digits).
  f.seekp(static_cast<std::streamoff>(size - 2));
  f.write(lengthBytes, 2);
  f.flush();
  // The seal covers every byte of the file up to the comment, which is appended after it.
  const std::string comment = std::string(kSealMark) + sealOf(file, size, password);
  f.seekp(0, std::ios::end);
  f.write(comment.data(), static_cast<std::streamsize>(comment.size()));
  if (!f) throw StoreError("Cannot seal " + file.string());
}

namespace {

void checkSeal(const fs::path& file, const std::string& password) {
  const std::size_t commentLength = kSealMark.size() + crypto_generichash_BYTES * 2;
  const auto size = fs::file_size(file);
  // The file must hold at least the 22-byte record and the 72-byte comment, and its last 94 bytes
  // are read as that pair.
  if (size < kEndRecord + commentLength) damaged("seal");
  std::ifstream in(file, std::ios::binary);
  std::string tail(kEndRecord + commentLength, '\0');
  in.seekg(static_cast<std::streamoff>(size - tail.size()));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  const auto* end = reinterpret_cast<const unsigned char*>(tail.data());
  if (!in || end[0] != 0x50 || end[1] != 0x4b || end[2] != 5 || end[3] != 6 ||
      (end[20] | (end[21] << 8)) != commentLength)
    damaged("seal");
  const std::string comment = tail.substr(kEndRecord);
  if (!comment.starts_with(kSealMark)) damaged("seal");
  // The hashed prefix is the file less the comment, the same bytes sealArchive hashed.
  // sodium_memcmp then compares the digests in constant time.
  const std::string want = sealOf(file, size - commentLength, password);
  if (sodium_memcmp(want.data(), comment.data() + kSealMark.size(), want.size()) != 0)
    damaged("seal");
}

// For example, "TABLE ASSET 120 <64 hex digits>", one line per table after the title and header
// lines.
std::string manifestText(const Manifest& m) {
  std::ostringstream out;
  out << kManifestTitle << "\n"
      << "FORMAT " << m.format << "\n"
      << "COMPANY " << m.company << "\n"
      << "SCHEMA " << m.schemaVersion << "\n";
  for (const auto& t : m.tables)
    out << "TABLE " << t.name << " " << t.rows << " " << t.checksum << "\n";
  return out.str();
}

Manifest parseManifest(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // The first line must be the exact title.
  if (!std::getline(in, line) || line != kManifestTitle) damaged("no manifest");
  Manifest m;
  bool haveFormat = false;
  std::set<std::string> names;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "FORMAT") {
      // FORMAT must be at least 1. A format newer than this build stops parsing, so its unknown
      // lines are not reported as damage, and the newer-version error follows.
      if (!(words >> m.format) || m.format < 1) damaged("manifest");
      haveFormat = true;
      // A newer format may say anything below this line.
      if (m.format > kArchiveFormat) break;
    } else if (key == "COMPANY") {
      words >> m.company;
    } else if (key == "SCHEMA") {
      words >> m.schemaVersion;
    } else if (key == "TABLE") {
      ArchivedTable t;
      // Row counts must not be negative, and checksums must be 64 characters, the length of a Hash
      // digest.
      if (!(words >> t.name >> t.rows >> t.checksum) || t.rows < 0 || t.checksum.size() != 64)
        damaged("manifest");
      // A table listed twice is damage.
      if (!names.insert(t.name).second) damaged("manifest");
      m.tables.push_back(std::move(t));
    } else if (!key.empty()) {
      // Any unknown keyword is damage; blank lines have an empty key and are skipped.
      damaged("manifest");
    }
  }
  if (!haveFormat) damaged("manifest");
  if (m.format > kArchiveFormat)
    throw BusinessError("The archive was written in format " + std::to_string(m.format) +
                        " by a newer version of the system; this version reads format " +
                        std::to_string(kArchiveFormat) + ".");
  // The company line is required, because restore compares it with the target code.
  if (m.company.empty()) damaged("manifest");
  return m;
}

// Writes one table into its entry; returns its manifest line.
ArchivedTable saveTable(db::Store& store, const db::TableDef& def, const fs::path& file) {
  // Entry layout: "A8TB", a 16-bit field count, each field's type byte and name, then each row as
  // a 1 byte followed by one value per field, and a 0 byte after the last row.
  TableWriter w(file);
  w.bytes(kTableMagic.data(), kTableMagic.size());
  w.little(static_cast<std::uint16_t>(def.fields.size()));
  for (const auto& f : def.fields) {
    w.u8(static_cast<unsigned char>(f.type));
    w.text(f.name);
  }
  ArchivedTable t{def.name, 0, {}};
  store.each(db::Read{db::TableName::runtime(def.name)}, [&](const db::Record& row) {
    w.u8(1);
    for (const auto& v : row.values()) w.value(v);
    ++t.rows;
    return true;
  });
  w.u8(0);
  // The manifest's checksum is the hash of the file's bytes, which restore recomputes with
  // fileHash.
  t.checksum = w.finish();
  return t;
}

// Reads one table entry into the store, in one transaction; returns the rows read.
std::int64_t loadTable(db::Store& store, const db::TableDef& def, const fs::path& file) {
  TableReader r(file);
  char magic[4];
  r.bytes(magic, sizeof magic);
  if (std::string_view(magic, 4) != kTableMagic) damaged("table entry");
  const auto fieldCount = r.little<std::uint16_t>();
  std::vector<int> target;
  for (std::uint16_t i = 0; i < fieldCount; ++i) {
    // The archived type byte is skipped; each value carries its own tag.
    r.u8();
    const std::string name = r.text();
    // Archived fields are matched to the current definition by name, so the column order may
    // differ. An unknown name stops the restore.
    const int at = def.fieldIndex(name);
    if (at < 0)
      throw BusinessError("The archive holds a field " + def.name + "." + name +
                          " that this version of the system does not know.");
    target.push_back(at);
  }
  const auto table = store.table(def.name);
  // Every row of the table goes in within one transaction, committed only after the terminator and
  // the end-of-entry check pass.
  db::Transaction tx(store);
  std::int64_t rows = 0;
  for (;;) {
    const unsigned char mark = r.u8();
    if (mark == 0) break;
    if (mark != 1) damaged("table entry");
    db::Record rec(table);
    // Fields the archive does not hold keep whatever a new record of the table holds.
    for (const int at : target) rec[static_cast<size_t>(at)] = r.value();
    store.insert(rec);
    ++rows;
  }
  if (!r.atEnd()) damaged("table entry");
  tx.commit();
  return rows;
}

std::string readManifestText(const fs::path& archive, const std::string& password) {
  if (!fs::is_regular_file(archive))
    throw BusinessError("Backup file " + archive.string() + " is not exist in Drive !");
  try {
    // A wrong password becomes its own message; any other archive error is reported as damage.
    return db::archive::readEntry(archive, std::string(kManifestEntry), password, kMaxManifest);
  } catch (const db::archive::WrongPassword&) {
    throw BusinessError(std::string(kWrongArchivePassword));
  } catch (const StoreError& e) {
    damaged(e.what());
  }
}

}  // namespace

// Builds a text such as T(A:type:10,...) from every table's name and each field's name, type name
// and width, hashes it, and keeps the first 16 hex digits. Any change to a table, field, type or
// width changes the result.
std::string schemaVersion() {
  std::string text;
  for (const auto& t : db::companySchema().tables()) {
    text += t->name + "(";
    for (const auto& f : t->fields)
      text += f.name + ":" + std::string(db::fieldTypeName(f.type)) + ":" +
              std::to_string(f.width) + ",";
    text += ")";
  }
  Hash h;
  h.update(text.data(), text.size());
  return h.hex().substr(0, 16);
}

bool askBeforeBackup(const fs::path& archive, Prompter& prompter) {
  // Asks only when a file already exists at the path.
  return !fs::exists(archive) || prompter.confirm(kArchiveExists, MessageKind::Warning);
}

bool askBeforeRestore(const std::string& code, const fs::path& archive, Prompter& prompter) {
  // The name test ignores case: code abc matches ABC.zip. A different name needs an extra
  // confirmation before the restore question.
  if (text::upper(archive.filename().string()) != text::upper(code) + ".ZIP" &&
      !prompter.confirm(kFileNameDiffers, MessageKind::Confirmation))
    return false;
  return prompter.confirm(kRestoreQuestion, MessageKind::Confirmation);
}

Manifest backupCompany(app::Catalogue& catalogue, const std::string& code, const fs::path& archive,
                       const std::string& password, Progress& progress) {
  // A password shorter than the minimum, or equal to the fixed one, is refused before the company
  // is opened.
  if (password.size() < kMinArchivePasswordLength || password == kFixedArchivePassword)
    throw BusinessError(std::string(kShortArchivePassword));
  requireNobodyInside(catalogue, code);
  // Nobody enters the company while it is being read, so the archive is one moment of it;
  // other companies are not touched.
  db::OpenCompany company = catalogue.openExclusive(code);
  db::Store& store = *company.store;

  Manifest m{kArchiveFormat, code, schemaVersion(), {}};
  const Scratch scratch(catalogue, "backup-" + code);
  std::vector<db::archive::Entry> entries;
  std::vector<std::shared_ptr<db::TableDef>> tables;
  // Only schema tables that exist in this company are archived.
  for (const auto& t : store.schema().tables())
    if (store.tableExists(t->name)) tables.push_back(t);
  progress.start(static_cast<long>(tables.size()), "Adding selected files.");
  for (const auto& t : tables) {
    if (!progress.step("Zipping " + t->name)) throw BusinessError(std::string(kProcessAborted));
    const fs::path file = scratch.path() / t->name;
    m.tables.push_back(saveTable(store, *t, file));
    entries.push_back({std::string(kTablePrefix) + t->name, file});
  }
  const fs::path manifestFile = scratch.path() / std::string(kManifestEntry);
  {
    std::ofstream out(manifestFile, std::ios::binary);
    out << manifestText(m);
    if (!out) throw StoreError("Cannot write " + manifestFile.string());
  }
  // The manifest goes first among the entries, ahead of the tables.
  entries.insert(entries.begin(), db::archive::Entry{std::string(kManifestEntry), manifestFile});

  // The archive is packed and sealed under a .partial name and renamed only when complete. On any
  // failure the partial file is removed and the error rethrown.
  const fs::path partial = archive.string() + ".partial";
  try {
    db::archive::pack(partial, entries, password);
    sealArchive(partial, password);
    files::makeOwnerOnly(partial);
    fs::rename(partial, archive);
  } catch (...) {
    std::error_code ec;
    fs::remove(partial, ec);
    throw;
  }
  progress.finish();
  return m;
}

Manifest readManifest(const fs::path& archive, const std::string& password) {
  // The manifest is parsed before the seal is checked, so a newer-format archive gets its own
  // message.
  Manifest m = parseManifest(readManifestText(archive, password));
  checkSeal(archive, password);
  return m;
}

Manifest restoreCompany(app::Catalogue& catalogue, const std::string& code, const fs::path& archive,
                        const std::string& password, Progress& progress) {
  Manifest m = readManifest(archive, password);
  if (!text::iequals(m.company, code))
    throw BusinessError("The archive holds company " + m.company + ", not company " + code + ".");
  const db::Schema& schema = db::companySchema();
  // Every archived table must exist in this build's schema before anything is unpacked.
  for (const auto& t : m.tables)
    if (!schema.find(t.name))
      throw BusinessError("The archive holds a table " + t.name +
                          " that this version of the system does not know.");

  // Everything is read and checked before the company is touched.
  const Scratch scratch(catalogue, "restore-" + code);
  try {
    db::archive::unpack(archive, scratch.path(), password);
  } catch (const db::archive::WrongPassword&) {
    throw BusinessError(std::string(kWrongArchivePassword));
  } catch (const StoreError& e) {
    damaged(e.what());
  }
  std::set<std::string> expected{std::string(kManifestEntry)};
  for (const auto& t : m.tables) {
    expected.insert(std::string(kTablePrefix) + t.name);
    // Entry "tables/NAME" is expected at scratch/tables/NAME, and its hash must match the
    // manifest's.
    if (fileHash(scratch.path() / "tables" / t.name) != t.checksum) damaged(t.name);
  }
  // An entry the manifest does not list is damage too.
  for (const auto& name : db::archive::entryNames(archive))
    if (!expected.count(name)) damaged("unexpected entry " + name);

  requireNobodyInside(catalogue, code);
  // The tables are loaded into a staged replacement, and the company is swapped only at replace.
  auto replacement = catalogue.stageReplacement(code);
  db::Store& store = replacement->store();
  // One step per table, plus one for the final replacement.
  progress.start(static_cast<long>(m.tables.size()) + 1, "Extracting selected files.");
  for (const auto& t : m.tables) {
    if (!progress.step("Unzipping " + t.name)) throw BusinessError(std::string(kProcessAborted));
    const db::TableDef& def = *schema.find(t.name);
    // A table the replacement store lacks is created from the current definition.
    if (!store.tableExists(def.name)) store.createTable(def);
    const std::int64_t rows = loadTable(store, def, scratch.path() / "tables" / t.name);
    // The rows read and the rows the table then holds must both equal the manifest's count.
    if (rows != t.rows || store.count(def.name, {}) != t.rows) damaged(t.name + " row count");
  }
  if (!progress.step("Replacing the company's tables"))
    throw BusinessError(std::string(kProcessAborted));
  replacement->replace();
  progress.finish();
  return m;
}

}  // namespace asset8::utilities
