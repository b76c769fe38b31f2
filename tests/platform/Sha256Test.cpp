// SHA-256 from the system's library, and files hashed as they are read.

#include <gtest/gtest.h>

#include <string>

#include "platform/Sha256.h"
#include "platform/SystemError.h"
#include "tests/platform/TempFolder.h"

namespace {

// Each message goes through one Update and one Final, and the digest is compared as lower-case
// hex. The empty message comes first, so an Update of zero bytes must still lead to a valid
// digest.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string Message;
    std::string Digest;
  } kCases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  platform::TSha256 hash;  // one object, reused after each Final
  for (const auto& c : kCases) {
    hash.Update(c.Message.data(), c.Message.size());
    // Final must also reset the state: if it did not, "abc" would be hashed together with what
    // came before and miss its digest.
    EXPECT_EQ(platform::DigestHex(hash.Final()), c.Digest) << c.Message;
  }
}

TEST(Sha256, HashFileReadsTheWholeFileFromEitherPlace) {
  TempFolder folder;
  // Larger than a read piece, not a multiple of it.
  const std::string content(5 * 1024 * 1024 + 17, 'q');
  folder.Write("big.wav", content);
  // Hashed in one Update of 5242897 bytes, so a match below shows that reading in pieces loses and
  // repeats nothing.
  platform::TSha256 reference;
  reference.Update(content.data(), content.size());
  const std::string expected = platform::DigestHex(reference.Final());
  for (const auto from : {platform::TReadFrom::kAny, platform::TReadFrom::kDisk}) {
    // Fresh for each place, so the second pass cannot match on the first one's results.
    platform::TSha256Digest digest{};
    platform::TFileInfo info;
    ASSERT_TRUE(platform::HashFile(folder.Wide("big.wav"), from, platform::TCopyPacing::kFull, digest, info));
    EXPECT_EQ(platform::DigestHex(digest), expected);
    EXPECT_EQ(info.Size, static_cast<std::int64_t>(content.size()));
  }
  platform::TSha256Digest digest{};
  platform::TFileInfo info;
  EXPECT_FALSE(platform::HashFile(folder.Wide("none"), platform::TReadFrom::kDisk,
                                  platform::TCopyPacing::kFull, digest, info));
  // An empty relative name gives the root plus a separator, so this asks for the folder itself,
  // which must be refused.
  EXPECT_FALSE(platform::HashFile(folder.Wide(""), platform::TReadFrom::kDisk, platform::TCopyPacing::kFull,
                                  digest, info));
}

}  // namespace
