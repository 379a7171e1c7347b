/*
 * Builds the security attributes that let a new folder be opened by the process's own user alone.
 * The attributes point to the descriptor and the descriptor to the list, so all three live in one
 * heap object that cannot be copied. make() hands it out only when each step succeeded.
 */
#include "host/platform/windows_owner_only.h"

#include "host/platform/windows_text.h"

namespace velmir::host::platform {
namespace {

// The current user's TOKEN_USER, from the process's token.
std::unique_ptr<std::byte[]> current_user() {
  HANDLE token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  // The call above only measures, as a SID varies in length; size still 0 means that it failed for
  // another reason.
  std::unique_ptr<std::byte[]> user = size == 0 ? nullptr : std::make_unique<std::byte[]>(size);
  if (user && !::GetTokenInformation(token, TokenUser, user.get(), size, &size)) user.reset();
  // CloseHandle may overwrite the last error, which make() reads after a null return.
  const DWORD error = ::GetLastError();
  ::CloseHandle(token);
  ::SetLastError(error);
  return user;
}

}  // namespace

std::unique_ptr<owner_only_access> owner_only_access::make(std::error_code& error) {
  std::unique_ptr<owner_only_access> made(new owner_only_access());
  made->user_ = current_user();
  if (!made->user_) {
    error = last_windows_error();
    return nullptr;
  }
  PSID user = reinterpret_cast<TOKEN_USER*>(made->user_.get())->User.Sid;
  // For a 28-byte SID this is 8 + 12 + 28 = 48, four more than needed, because ACCESS_ALLOWED_ACE
  // already counts the SID's first four bytes.
  const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
  made->acl_ = std::make_unique<std::byte[]>(acl_size);
  auto* acl = reinterpret_cast<ACL*>(made->acl_.get());
  SECURITY_DESCRIPTOR* descriptor = &made->descriptor_;
  if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                               user) ||
      !::InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    error = last_windows_error();
    return nullptr;
  }
  made->attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return made;
}

}  // namespace velmir::host::platform
