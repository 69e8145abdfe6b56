// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the program's state and window that most subsystems' hosts hand out, given
// once when the host is made: a host derives from HostBase and makes public, with
// `using`, the accessors its subsystem may use. The parts live longer than the host.
#pragma once

class FrameListView;
class QWidget;
struct BoardDocument;
struct CoreServices;
struct FrameDocument;
struct WorkBoards;

struct HostParts {
    CoreServices* services = nullptr;       // prompts, file dialogs, settings, jobs
    FrameDocument* frames = nullptr;        // the frame store, the current frame, the frame format
    WorkBoards* canvases = nullptr;         // 主画板 and its work boards
    BoardDocument* boardDocument = nullptr; // the shapes, their pictures, the placement point
    FrameListView* frameView = nullptr;     // 帧列表框 and the board that shows the frames
    QWidget* dialogParent = nullptr;        // the window the subsystem's dialogs stand over
};

class HostBase {
public:
    virtual ~HostBase() = default;

    // The parts as given, for a host that wraps another.
    const HostParts& parts() const { return parts_; }

protected:
    explicit HostBase(const HostParts& parts) : parts_(parts) {}
    // For a host whose parts are members of its own: it gives them with setParts once they are made.
    HostBase() = default;
    void setParts(const HostParts& parts) { parts_ = parts; }

    // Each of these was given (a missing one is a fault of the host's maker).
    CoreServices& services() const;
    FrameDocument& frames() const;
    WorkBoards& canvases() const;
    BoardDocument& boardDocument() const;
    FrameListView& frameView() const;
    // May be null: the dialogs then stand on their own.
    QWidget* dialogParent() const { return parts_.dialogParent; }

private:
    HostParts parts_;
};

// A host that hands out every part.
class AllPartsHost : public HostBase {
public:
    using HostBase::boardDocument;
    using HostBase::canvases;
    using HostBase::dialogParent;
    using HostBase::frames;
    using HostBase::frameView;
    using HostBase::services;

protected:
    using HostBase::HostBase;
};
