#include "core/serial/SerialPort.h"

#include "core/serial/FrameAssembler.h"
#include "core/serial/RcvBuffList.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kClosedPollMs = 20;
constexpr int kIdlePollMs = 10;
// How long the receive thread waits for a block when all 16 are queued or in use.
constexpr int kNoBlockRetryMs = 10;

wxString FormPortPath(const wxString& name)
{
    wxString path = name;
    if (!path.StartsWith("\\"))
        path = "\\\\.\\" + path;
    if (path.EndsWith(":"))
        path.RemoveLast();
    return path;
}

// A path in the user's home folder as the user writes it, "~/.tavrolin/COM3".
wxString ShownPath(const std::string& path)
{
    const std::string home = wxGetHomeDir().ToStdString();
    if (home.size() > 1 && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

// A port name that leads nowhere is mostly the link of an adapter that is
// unplugged: the user is shown where it leads.
wxString Missing(const std::string& path)
{
    std::error_code notALink;
    const std::filesystem::path target = std::filesystem::read_symlink(path, notALink);
    if (notALink)
        return wxString::Format("%s does not exist", ShownPath(path));
    return wxString::Format("%s leads to %s, which does not exist", ShownPath(path), ShownPath(target.string()));
}

// A line of the log under the one that says whether the port opened.
wxString PortLine(const char* label, const wxString& text)
{
    return wxString::Format("COMPORT %s: %s.\n", label, text);
}

// Why a port did not open.
wxString Reason(const wxString& why)
{
    return PortLine("REASON", why);
}

} // namespace

SerialPort::SerialPort(wxThreadKind kind, const std::atomic<bool>& closing)
    : wxThread(kind),
      closing(closing),
      linkFolder(SerialDevice::DefaultLinkFolder()),
      lockFolder(SerialDevice::DefaultLockFolder()),
      rcvList(new RcvBuffList),
      freeList(new RcvBuffList)
{
    for (int i = 0; i < kBlockCount; ++i)
        freeList->PushBack(new RcvBuff);
    // Without a receive thread no frame arrives and every reply wait times
    // out, which the commands report; so the results need no test here.
    Create();
    Run();
}

SerialPort::~SerialPort()
{
    // The receive thread has ended by now (a detached thread deletes itself as
    // it ends; a joinable one is awaited first), so no wait is needed here.
    Close();
    delete freeList;
    delete rcvList;
}

bool SerialPort::Open(const wxString& name, int baud)
{
    if (opened)
        Close();
    portPath = FormPortPath(name);
    devicePath = SerialDevice::ResolvePortPath(portPath.ToStdString(), linkFolder);
    bool result = false;
    if (portHandle.Open(devicePath, lockFolder)) {
        result = portHandle.Configure(baud);
        portHandle.Purge(); // nothing stale reaches the receive thread
        opened = true;
    }
    Purge();
    return result;
}

wxString SerialPort::OpenFailureText() const
{
    using Failure = SerialDevice::Failure;
    const SerialDevice::OpenFailure& failure = portHandle.LastOpenFailure();
    const wxString file = ShownPath(devicePath);
    switch (failure.reason) {
    case Failure::None: break;
    case Failure::NoDevice: return Reason(wxString::Format("%s names no COM port", portPath));
    case Failure::Missing: return Reason(Missing(devicePath));
    case Failure::Denied:
        return Reason(wxString::Format("this user may not open %s; membership of the serial ports' group "
                                       "(dialout on Debian) is the usual cure",
                                       file));
    case Failure::Held:
        return Reason(failure.holder != 0
                          ? wxString::Format("another program holds %s (process %ld)", file, failure.holder)
                          : wxString::Format("another program holds %s", file));
    case Failure::NotATerminal: return Reason(wxString::Format("%s is not a serial port", file));
    case Failure::SystemError:
        return Reason(wxString::Format("%s could not be opened: %s", file, wxSysErrorMsgStr(failure.systemError)));
    }
    return wxString();
}

wxString SerialPort::OpenNoteText() const
{
    const SerialDevice::LeftLock& left = portHandle.LastOpenLeftLock();
    if (left.path.empty())
        return wxString();
    const wxString where = " stands at " + ShownPath(left.path);
    if (!left.stale)
        return PortLine("NOTE", "a lock file whose holder could not be read" + where + " and was left in place");
    const wxString lockFile = left.pid != 0 ? wxString::Format("a stale lock file of process %ld", left.pid)
                                            : wxString("a stale lock file that names no process");
    return PortLine("NOTE", lockFile + where + " and could not be removed");
}

bool SerialPort::Close()
{
    if (opened.exchange(false)) {
        {
            wxCriticalSectionLocker guard(portLock);
            portHandle.Close();
        }
        Purge();
    }
    return true;
}

bool SerialPort::Write(const void* bytes, int count)
{
    if (!opened)
        return false;
    if (!portHandle.Write(static_cast<const unsigned char*>(bytes), count)) {
        Close();
        return false;
    }
    Flush();
    return true;
}

bool SerialPort::Flush()
{
    return opened && portHandle.Drain();
}

void SerialPort::Purge()
{
    DropFrames();
    if (opened)
        portHandle.Purge();
}

void SerialPort::DropFrames()
{
    while (RcvBuff* block = PopRcvBuff())
        PushFreeBuff(block);
}

bool SerialPort::HasNoFrame()
{
    wxCriticalSectionLocker guard(listLock);
    return rcvList->IsEmpty();
}

bool SerialPort::ReadFrame(void* destination, unsigned capacity, unsigned& count)
{
    count = 0;
    RcvBuff* frame = PopRcvBuff();
    if (!frame)
        return false;
    // The block is on neither list during the copy, so no lock is needed.
    count = std::min(capacity, static_cast<unsigned>(frame->length));
    std::memcpy(destination, frame->data, count);
    PushFreeBuff(frame);
    return true;
}

RcvBuff* SerialPort::PopFreeBuff()
{
    wxCriticalSectionLocker guard(listLock);
    return freeList->PopFront();
}

void SerialPort::PushFreeBuff(RcvBuff* block)
{
    wxCriticalSectionLocker guard(listLock);
    freeList->PushBack(block);
}

RcvBuff* SerialPort::PopRcvBuff()
{
    wxCriticalSectionLocker guard(listLock);
    return rcvList->PopFront();
}

void SerialPort::PushRcvBuff(RcvBuff* block)
{
    wxCriticalSectionLocker guard(listLock);
    rcvList->PushBack(block);
}

wxThread::ExitCode SerialPort::Entry()
{
    FrameAssembler assembler;
    // TestDestroy is called by its qualified name: the receive thread starts
    // inside this constructor, and a virtual call could read the object's type
    // while a derived constructor is still setting it.
    while (!closing && !wxThread::TestDestroy()) {
        if (!opened) {
            wxThread::Sleep(kClosedPollMs);
            assembler.DropPartialFrame();
            continue;
        }
        if (!assembler.HasBlock())
            assembler.GiveBlock(PopFreeBuff());
        if (!assembler.HasBlock()) {
            // The bytes wait in the driver's queue meanwhile.
            wxThread::Sleep(kNoBlockRetryMs);
            continue;
        }
        ReceivePass(assembler);
    }
    if (RcvBuff* held = assembler.TakeBlock())
        PushFreeBuff(held);
    return 0;
}

void SerialPort::ReceivePass(FrameAssembler& assembler)
{
    unsigned char byte = 0;
    switch (TakeWaitingByte(byte)) {
    case Took::Byte:
        if (RcvBuff* frame = assembler.AddByte(byte))
            PushRcvBuff(frame);
        break;
    case Took::Nothing:
        assembler.NoteEmptyPoll();
        WaitWhileIdle();
        break;
    case Took::Failed:
        break;
    }
}

SerialPort::Took SerialPort::TakeWaitingByte(unsigned char& byte)
{
    wxCriticalSectionLocker guard(portLock);
    if (!opened)
        return Took::Failed;
    if (portHandle.BytesWaiting() == 0)
        return Took::Nothing;
    return portHandle.ReadByte(byte) ? Took::Byte : Took::Failed;
}

void SerialPort::WaitWhileIdle()
{
    if (idleWait == IdleWait::Sleep) {
        wxThread::Sleep(kIdlePollMs);
        return;
    }
    wxCriticalSectionLocker guard(portLock);
    if (opened)
        portHandle.WaitForInput(kIdlePollMs);
}
