// Who some files all let read: the part that needs nothing of the system.
#include <algorithm>
#include <vector>

#include "platform/file.h"

namespace platform {

namespace {

bool holds(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void Readers::admitOnly(const FileStatus& status) {
  // Read by the group and by others: everyone (a member of the group is not one of
  // the others, so other-read alone leaves the group out).
  if ((status.mode & 0044) == 0044) return;
  const bool groupReads = (status.mode & 0040) != 0;
  if (m_everyone) {
    m_everyone = false;
    m_users = {status.owner};
    m_groups.clear();
    if (groupReads) m_groups.push_back(status.group);
    return;
  }
  std::erase_if(m_users, [&](std::uint32_t user) { return user != status.owner; });
  std::erase_if(m_groups, [&](std::uint32_t group) { return !groupReads || group != status.group; });
}

bool Readers::letsUser(std::uint32_t user) const {
  return m_everyone || user == 0 || holds(m_users, user);
}

bool Readers::letsGroup(std::uint32_t group) const { return m_everyone || holds(m_groups, group); }

}  // namespace platform
