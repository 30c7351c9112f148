#pragma once

#include "data/model/workspace.h"

// The small workspace the voice rule tests share, in Asia/Shanghai:
// folders "F-WORK" 工作 and "F-HOME" 家庭;
// "P" 项目发布 (工作) with sub-tasks "S1" 写发布说明 and "S2" 测试安装包 (open) and "S3" 旧的草稿 (trashed);
// "M1" 周会 (工作, timed 2026-12-17 14:00–15:30) and "M2" 周会 (no folder, all-day due 2026-12-18);
// "N" 周会纪要 (no folder, unscheduled); "R" 出差 (家庭, all-day range 2026-12-20 to 2026-12-22);
// "C" 买牛奶 (家庭, all-day due 2026-12-15, completed 2026-12-15 08:00).
// Every task was created and last updated at created(); now() lies after all of it.
namespace VoiceWorkspace {

[[nodiscard]] Instant created();
[[nodiscard]] Instant now();
[[nodiscard]] Workspace make();

} // namespace VoiceWorkspace
