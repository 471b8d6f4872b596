/*
 * Covers password storage and the dialogs that change, reset and ask for passwords. The first two
 * tests call hashPassword, verifyPassword and needsRehash directly. They change the process-wide
 * cost through setHashCost and put the interactive cost back at the end, so later tests hash at
 * the usual level. The dialog tests run on a company store on both backends. Refusals are read
 * through the refusal helper, and a ScriptedPrompter collects spoken messages in said while its
 * typed and answers lists script the replies.
 */
#include "security/passwords.h"

#include <sodium.h>

#include "company_fixture.h"
#include "core/error.h"

namespace asset8::security {
namespace {

TEST(PasswordHash, IsSaltedArgon2idAndAcceptsOldPlainValuesUntilRehashed) {
  // One pass and 8 * 1024 keep hashing quick here; the setting outlives the test, so it is
  // restored at the end.
  setHashCost({1, 8 * 1024});
  const std::string a = hashPassword("secret");
  const std::string b = hashPassword("secret");
  EXPECT_TRUE(a.starts_with("$argon2id$"));
  EXPECT_NE(a, b);  // a fresh salt each time
  // The typed password must appear nowhere inside the stored string.
  EXPECT_EQ(a.find("secret"), std::string::npos);
  EXPECT_TRUE(verifyPassword(a, "secret"));
  EXPECT_FALSE(verifyPassword(a, "Secret"));
  EXPECT_FALSE(verifyPassword(a, ""));
  EXPECT_FALSE(needsRehash(a));

  // A value stored by an older version is the password itself.
  EXPECT_FALSE(isPasswordHash("9468"));
  // A value that isPasswordHash rejects is compared as it stands, so "946" misses and needsRehash
  // asks for it to be hashed.
  EXPECT_TRUE(verifyPassword("9468", "9468"));
  EXPECT_FALSE(verifyPassword("9468", "946"));
  EXPECT_TRUE(needsRehash("9468"));
  setHashCost(interactiveCost());
}

TEST(PasswordHash, CheckCostsAtLeastTheInteractiveLimits) {
  setHashCost(interactiveCost());
  const std::string stored = hashPassword("secret");
  // The cost is carried in the hash string: memory in KiB and passes.
  const std::string mem =
      "m=" + std::to_string(crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE / 1024) + ",";
  const std::string ops = "t=" + std::to_string(crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE) + ",";
  EXPECT_NE(stored.find(mem), std::string::npos) << stored;
  EXPECT_NE(stored.find(ops), std::string::npos) << stored;

  EXPECT_FALSE(verifyPassword(stored, "wrong"));
  // A lower cost than the interactive one is never the default.
  EXPECT_FALSE(needsRehash(stored));
  // With the current cost lowered, the hash made at interactive cost is reported as needing a
  // rehash, so needsRehash answers on a mismatch with the current setting, not only on a lower
  // stored cost.
  setHashCost({1, 8 * 1024});
  EXPECT_TRUE(needsRehash(stored));
  setHashCost(interactiveCost());
}

class PasswordDialogTest : public CompanyTest {
 protected:
  // Copies the first FASYS row's MASTER into a second YEAR row, so the master password sits in two
  // rows and a change has to reach both.
  void addSecondYear() {
    db::Record f = *store().first(db::Read{"FASYS"});
    db::Record second = store().newRecord("FASYS");
    second.set("YEAR", "2011");
    second.set("MASTER", f.str("MASTER"));
    store().insert(second);
  }
  ScriptedPrompter prompter;
  // 31 May is chosen so the three-month expiry lands in a shorter month and has to be clipped.
  const Date today = Date::fromYmd(2010, 5, 31);
};
ASSET8_ON_BOTH_BACKENDS(PasswordDialogTest);

TEST_P(PasswordDialogTest, UserChangeChecksOldAndConfirmationThenRestartsTheExpiry) {
  addUser("ANN", "old");
  EXPECT_EQ(refusal([&] { changeUserPassword(store(), "ANN", "bad", "new", "new", today); }),
            "Invalid Password !");
  EXPECT_EQ(refusal([&] { changeUserPassword(store(), "ANN", "old", "new", "neu", today); }),
            "Password mismatch, please re-enter ");
  EXPECT_EQ(refusal([&] {
              // Thirteen characters, one over the limit of twelve.
              changeUserPassword(store(), "ANN", "old", "1234567890123", "1234567890123", today);
            }),
            "A password has at most 12 characters.");
  EXPECT_TRUE(verifyPassword(user("ANN").str("PASSWORD"), "old"));  // nothing changed

  // The id is given in lower case and still finds ANN, so the user lookup ignores case.
  EXPECT_EQ(changeUserPassword(store(), "ann", "old", "new", "new", today),
            "User password has been changed ");
  const db::Record r = user("ANN");
  EXPECT_TRUE(verifyPassword(r.str("PASSWORD"), "new"));
  EXPECT_EQ(r.date("EFF_DATE"), today);
  // Three months on from 31 May, clipped to the end of August.
  EXPECT_EQ(r.date("EXPIRED_DATE"), Date::fromYmd(2010, 8, 31));
}

TEST_P(PasswordDialogTest, MasterChangeWritesEveryYearAndAcceptsTheServicePassword) {
  addSecondYear();
  // A wrong old password is refused even with the service flag on; the next case shows the service
  // password is refused when the flag is off.
  EXPECT_EQ(
      refusal([&] { changeMasterPassword(store(), "bad", "n1", "n1", "2010", true, prompter); }),
      "Invalid Password !");
  EXPECT_EQ(refusal([&] {
              changeMasterPassword(store(), "7342wqmz65", "n1", "n1", "2010", false, prompter);
            }),
            "Invalid Password !");
  // The fixture's master password is accepted as the old one.
  EXPECT_EQ(changeMasterPassword(store(), "9468", "n1", "n1", "2010", true, prompter),
            "Master password has been changed ");
  // With the flag true the service password still serves as the old password after the master has
  // changed.
  EXPECT_EQ(changeMasterPassword(store(), "7342wqmz65", "n2", "n2", "2010", true, prompter),
            "Master password has been changed ");
  for (const auto& f : store().read(db::Read{"FASYS"}))
    EXPECT_TRUE(verifyPassword(f.str("MASTER"), "n2")) << f.str("YEAR");
  // No warning is spoken while the working year 2010 has its row.
  EXPECT_TRUE(prompter.said.empty());

  // A working year without a row is told after the change.
  EXPECT_EQ(changeMasterPassword(store(), "n2", "n3", "n3", "2030", true, prompter),
            "Master password has been changed ");
  EXPECT_EQ(prompter.said, std::vector<std::string>{"database year not found !"});
  EXPECT_TRUE(verifyMasterPassword(store(), "n3", true));
}

TEST_P(PasswordDialogTest, ChangeFromLoginNeedsAnExistingUser) {
  // An unknown user id is refused before any password is looked at.
  EXPECT_EQ(refusal([&] {
              changePasswordFromLogin(store(), "NOBODY", "x", "y", "y", "2010", true, prompter);
            }),
            "Please enter correct Userid !");
  // The id "master" in lower case is routed to the master change and returns its message.
  EXPECT_EQ(changePasswordFromLogin(store(), "master", "9468", "m", "m", "2010", true, prompter),
            "Master password has been changed ");
}

TEST_P(PasswordDialogTest, AskModeAllowsThreeAttempts) {
  struct Case {
    std::vector<std::string> typed;
    bool serviceUser;
    bool accepted;
    size_t refusalsTold;
  };
  // Each typed entry is one attempt, and three wrong ones end the dialog, so a fourth correct
  // entry is never read. An empty list behaves like closing the dialog. The service password
  // counts only with serviceUser true; otherwise it is one of the three wrong attempts.
  const std::vector<Case> cases = {
      {{"9468"}, true, true, 0},
      {{"a", "b", "9468"}, true, true, 2},
      {{"a", "b", "c", "9468"}, true, false, 3},
      {{}, true, false, 0},  // "&Close"
      {{"7342wqmz65"}, true, true, 0},
      {{"7342wqmz65", "x", "y"}, false, false, 3},
  };
  for (const auto& c : cases) {
    ScriptedPrompter p;
    p.typed = c.typed;
    EXPECT_EQ(askMasterPassword(store(), p, c.serviceUser), c.accepted) << c.typed.size();
    // Only refusal messages are counted, one for each wrong attempt.
    EXPECT_EQ(std::count(p.said.begin(), p.said.end(), "Invalid Password !"),
              static_cast<long>(c.refusalsTold));
  }
}

TEST_P(PasswordDialogTest, ResetAsksFirst) {
  addUser("ANN", "mine");
  // The confirmation is answered no, so the stored password must stay as it was.
  prompter.answers = {false};
  EXPECT_FALSE(resetUserPassword(store(), "ANN", prompter));
  EXPECT_TRUE(verifyPassword(user("ANN").str("PASSWORD"), "mine"));
  prompter.answers = {true};
  EXPECT_TRUE(resetUserPassword(store(), "ANN", prompter));
  EXPECT_TRUE(verifyPassword(user("ANN").str("PASSWORD"), "9468"));
  // The reset value is stored hashed, not as the typed digits.
  EXPECT_TRUE(isPasswordHash(user("ANN").str("PASSWORD")));
  EXPECT_EQ(prompter.said.back(), "Are you sure want to reset this pass to 9468?");
}

}  // namespace
}  // namespace asset8::security
