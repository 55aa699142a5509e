/*
 * Checks and replaces the service passwords held in the system ini as salted PBKDF2 hashes. A
 * check picks the ini key and built-in default for the kind, splits the stored text into iteration
 * count, salt and hash, derives a hash from the typed text with that same salt and count, and
 * compares the two. A change draws a new salt, derives with the current count and writes the
 * result in the form the check parses.
 */
#include "database/ServicePassword.h"

#include "platform/base/CodePage.h"
#include "settings/SystemConfig.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>
#include <vector>

namespace {

// "pbkdf2-sha256$iterations$salt$hash", salt and hash in lower-case hex.
constexpr const char* kScheme = "pbkdf2-sha256";
// Used for new hashes only; a check takes the count from the stored text, so a change here leaves
// hashes already stored valid.
constexpr int kIterations = 60000;
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;

struct Kind {
  const wchar_t* key;
  const char* defaultHash;  // of the default password, so that the program holds no clear text
};

Kind KindOf(ServicePasswordKind kind)
{
  if (kind == ServicePasswordKind::Alternative)
    return {L"Alternative Service Password Hash",
            "pbkdf2-sha256$60000$e7ca95b47fd53c06cafcfccb3d64b889$"
            "fbd23d5b06dc500b3dd63f8827a484dea0bfd40722537e2541ee33630c3c41d3"};
  return {L"Service Password Hash",
          "pbkdf2-sha256$60000$dde05fb9cfab0cbbb15ab950e1013d0e$"
          "7ed773eff2ca0a32c18c447377f02a9eaf4953e7d69b49e34ff9a74535ad1f3d"};
}

std::string Hex(const std::vector<unsigned char>& bytes)
{
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// Takes lower-case digits only: "a7" gives 10 * 16 + 7 = 167 and "A7" is refused, as is empty or
// odd-length text.
bool FromHex(const std::string& text, std::vector<unsigned char>& bytes)
{
  auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  if (text.empty() || text.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back((unsigned char)(hi * 16 + lo));
  }
  return true;
}

bool Derive(const std::string& text, const std::vector<unsigned char>& salt, int iterations,
            std::vector<unsigned char>& hash)
{
  hash.assign(kHashBytes, 0);
  return PKCS5_PBKDF2_HMAC(text.data(), (int)text.size(), salt.data(), (int)salt.size(), iterations,
                           EVP_sha256(), kHashBytes, hash.data()) == 1;
}

struct StoredHash {
  int iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

// In a text starting "pbkdf2-sha256$60000$" the first two separators are at 13 and 19, so the
// count is the 5 characters from 14. A missing separator carries npos on to c, where one test
// catches it.
bool Parse(const std::string& text, StoredHash& stored)
{
  const size_t a = text.find('$');
  const size_t b = a == std::string::npos ? a : text.find('$', a + 1);
  const size_t c = b == std::string::npos ? b : text.find('$', b + 1);
  if (c == std::string::npos || text.compare(0, a, kScheme) != 0) return false;
  const std::string count = text.substr(a + 1, b - a - 1);
  // At most 7 digits keep the value at 9999999 or less, so stoi can neither overflow nor throw.
  if (count.empty() || count.size() > 7 || count.find_first_not_of("0123456789") != std::string::npos) return false;
  stored.iterations = std::stoi(count);
  return stored.iterations >= 1000 && FromHex(text.substr(b + 1, c - b - 1), stored.salt) &&
         FromHex(text.substr(c + 1), stored.hash) && (int)stored.hash.size() == kHashBytes;
}

}  // namespace

bool IsServicePassword(const CString& typed, ServicePasswordKind kind)
{
  const Kind k = KindOf(kind);
  StoredHash stored;
  // A damaged setting is no password anyone can type: it matches nothing rather than the default.
  const CString configured = ReadIniString(g_SystemIniSection, k.key, g_SystemIniPath);
  if (!Parse(configured.IsEmpty() ? std::string(k.defaultHash) : WideToUtf8(configured.str()), stored)) return false;
  std::string text = WideToUtf8(typed.str());
  std::vector<unsigned char> hash;
  // The result is held until the UTF-8 copy is wiped, so the wipe happens whether the derivation
  // worked or not.
  const bool derived = Derive(text, stored.salt, stored.iterations, hash);
  OPENSSL_cleanse(text.data(), text.size());
  // Parse and Derive both leave exactly kHashBytes bytes, so the comparison stays within both
  // buffers.
  return derived && CRYPTO_memcmp(hash.data(), stored.hash.data(), kHashBytes) == 0;
}

bool SetServicePassword(const CString& text, ServicePasswordKind kind)
{
  std::vector<unsigned char> salt(kSaltBytes), hash;
  if (RAND_bytes(salt.data(), kSaltBytes) != 1) return false;
  std::string utf8 = WideToUtf8(text.str());
  const bool derived = Derive(utf8, salt, kIterations, hash);
  OPENSSL_cleanse(utf8.data(), utf8.size());
  if (!derived) return false;
  const std::string stored = std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + Hex(salt) + "$" + Hex(hash);
  WriteIniString(g_SystemIniSection, KindOf(kind).key, CString(Utf8ToWide(stored).c_str()), g_SystemIniPath);
  return true;
}
