/*
 * Checks a typed password against one ini entry of the form salt, dollar sign, hash, and writes
 * that entry. A check splits the entry and hashes the typed text with the same salt. An empty
 * entry is first filled with the default, and one without a salt is replaced by its hashed form.
 */
#include "app/ServicePassword.h"

#include "platform/base/CodePage.h"
#include "settings/SystemConfig.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <string>

namespace {

const wchar_t* const kKey = L"Service Password";
const wchar_t* const kDefault = L"mobrix";

std::string Hex(const unsigned char* data, size_t n)
{
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string HashWithSalt(const std::string& salt, const CString& password)
{
  std::string text = salt + password.ToUtf8();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // The joined text holds the password in clear, so it is wiped before the string gives up its
  // memory.
  OPENSSL_cleanse(text.data(), text.size());
  return Hex(digest, sizeof digest);
}

CString MakeStored(const CString& password)
{
  unsigned char salt[16];
  // Without random bytes there is no salt; the empty result makes SetServicePassword leave the
  // entry as it was.
  if (RAND_bytes(salt, sizeof salt) != 1) return CString();
  const std::string s = Hex(salt, sizeof salt);
  return CString(Utf8ToWide(s + "$" + HashWithSalt(s, password)));
}

}  // namespace

void SetServicePassword(const CString& password)
{
  const CString stored = MakeStored(password);
  if (!stored.IsEmpty()) WriteIniString(g_SystemIniSection, kKey, stored, g_SystemIniPath);
}

bool CheckServicePassword(const CString& typed)
{
  CString stored = ReadIniString(g_SystemIniSection, kKey, g_SystemIniPath);
  if (stored.IsEmpty()) {
    SetServicePassword(kDefault);
    stored = ReadIniString(g_SystemIniSection, kKey, g_SystemIniPath);
    // Still empty means the entry could not be made or stored, so the default is compared
    // directly.
    if (stored.IsEmpty()) return typed == kDefault;
  }
  const int dollar = stored.Find(L'$');
  if (dollar <= 0) {
    // A value written by hand is taken as the password itself, and hashed from now on.
    const bool ok = typed == stored;
    SetServicePassword(stored);
    return ok;
  }
  const std::string salt = stored.Left(dollar).ToUtf8();
  const std::string want = stored.Mid(dollar + 1).ToUtf8();
  const std::string got = HashWithSalt(salt, typed);
  // CRYPTO_memcmp needs equal lengths, and its time does not depend on where the digests differ.
  return got.size() == want.size() && CRYPTO_memcmp(got.data(), want.data(), got.size()) == 0;
}
