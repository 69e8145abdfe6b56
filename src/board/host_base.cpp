// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/host_base.h"

#include <QtGlobal>

namespace {

template <class Part>
Part& given(Part* part)
{
    Q_ASSERT_X(part, "HostBase", "the host was made without this part");
    return *part;
}

} // namespace

CoreServices& HostBase::services() const
{
    return given(parts_.services);
}

FrameDocument& HostBase::frames() const
{
    return given(parts_.frames);
}

WorkBoards& HostBase::canvases() const
{
    return given(parts_.canvases);
}

BoardDocument& HostBase::boardDocument() const
{
    return given(parts_.boardDocument);
}

FrameListView& HostBase::frameView() const
{
    return given(parts_.frameView);
}
