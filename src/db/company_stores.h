#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "db/store.h"

namespace asset8::db {

// A company opened with its in-use mark: the mark that keeps it from being deleted (or
// created twice) while somebody works in it. The mark goes with the object, after the
// store has closed, and with the process should it die.
struct OpenCompany {
  std::unique_ptr<TableLock> inUse;
  std::unique_ptr<Store> store;
};

// A company being made where nobody else sees it, filled from the template. Unless it is
// published, it goes with everything in it when this object goes, so that a creation that
// fails half way never leaves a company that looks usable.
class StagedCompany {
 public:
  virtual ~StagedCompany() = default;
  virtual Store& store() = 0;
  // Gives the company its place under its code, after list() has written its catalogue
  // row in `catalogue`. Should the company not take its place, the row does not stay:
  // it is rolled back, or taken out again by unlist() where it had to be kept first.
  virtual void publish(Store& catalogue, const std::function<void()>& list,
                       const std::function<void()>& unlist) = 0;
};

// New tables for a company, built where nobody sees them while the company stays as it
// is, under the company's exclusive in-use mark. They take the company's place only
// through replace(), in one step that either happens whole or not at all; otherwise they
// go with this object, and so with a process that dies, leaving the company untouched.
class CompanyReplacement {
 public:
  virtual ~CompanyReplacement() = default;
  // Every table of the schema, empty.
  virtual Store& store() = 0;
  virtual void replace() = 0;
};

// Where the catalogue and the companies of an installation live and how a company is
// made, found, opened and removed: SQLite files in company folders, or schemas of a
// PostgreSQL database. Every operation behaves alike in both.
class CompanyStores {
 public:
  virtual ~CompanyStores() = default;

  // The catalogue store, made with its tables on first use.
  virtual std::unique_ptr<Store> openCatalogue() = 0;
  // Whether a company of the code is there; false for a code that cannot name one.
  virtual bool exists(const std::string& code) = 0;
  // Starts making the company from the template archive; nullptr when the company is
  // there already or another workstation is making it.
  virtual std::unique_ptr<StagedCompany> stage(const std::string& code,
                                               const std::filesystem::path& templateArchive) = 0;
  // Opens a company to work in it, its in-use mark held shared. forOpening chooses,
  // for company folders, the base folder rather than the installation's own. Throws
  // StoreError when the company is not there or is being deleted.
  virtual OpenCompany open(const std::string& code, bool forOpening, bool readOnly) = 0;
  // Opens a company to delete it, its in-use mark held exclusively. Throws StoreError
  // "The company is in use by another user." while anybody works in it.
  virtual OpenCompany openToDrop(const std::string& code) = 0;
  // Opens a company with its in-use mark held exclusively, so that nobody enters it while
  // the object lives. Throws StoreError "The company is in use by another user." while
  // anybody works in it.
  virtual OpenCompany openExclusive(const std::string& code) = 0;
  // Starts new tables for an existing company (see CompanyReplacement). Throws as
  // openExclusive() does.
  virtual std::unique_ptr<CompanyReplacement> stageReplacement(const std::string& code) = 0;
  // Removes a company opened by openToDrop(), with its mark. What cannot be removed is
  // told through `failure` and the rest goes on. Returns whether the company is gone.
  virtual bool drop(const std::string& code, OpenCompany company,
                    const std::function<void(const std::string&)>& failure) = 0;
};

// Companies as folders of SQLite files: the catalogue file in catalogueFolder, each
// company made and deleted in madeIn/<code> and opened from openedFrom/<code> (the two
// differ when the installation keeps its companies elsewhere). In dictionary mode the
// database is found by the company's dictionary file.
std::unique_ptr<CompanyStores> companyFolders(const std::filesystem::path& catalogueFolder,
                                              const std::filesystem::path& madeIn,
                                              const std::filesystem::path& openedFrom,
                                              bool dictionaryMode);

// Companies as schemas of a PostgreSQL database, the catalogue in a schema of its own.
// Templates are unpacked in scratchFolder.
std::unique_ptr<CompanyStores> companySchemas(const std::string& connectionInfo,
                                              const std::filesystem::path& scratchFolder);

// The connection string of a database server from its parts, each value quoted so that
// none can bring in settings of its own; empty parts are left out.
std::string serverConnectionInfo(const std::string& host, const std::string& port,
                                 const std::string& database, const std::string& user);

}  // namespace asset8::db
