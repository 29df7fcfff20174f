// TQelMapList: record storage, deep copies and shifted clones.
#include "model/maplist.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace korvane {

namespace {

// Gives `rec` its own copies of the detail bytes, the address and the extension record.
// Groups get their own address and extension too: sharing them with the source would let
// a change through one copy show in the other.
void ownRecords(TQELMapObjectMem& rec)
{
  if (rec.Detail)
    rec.Detail = MakeDetail(*rec.Detail);
  if (rec.AdresData)
    rec.AdresData = MakeShared<TQELMapAdres>(*rec.AdresData);
  if (rec.ExtraData)
    rec.ExtraData = MakeShared<ExtraRecord>(*rec.ExtraData);
}

}  // namespace

template <>
void DestroySharedBox<TQelMapList>(SharedCount* box)
{
  FreeSharedBox<TQelMapList>(box);
}

std::uint64_t TQelMapList::NextRevision()
{
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TQelMapList::TQelMapList(TQelMapList&& other) noexcept
    : items_(std::move(other.items_)), revision_(other.revision_)
{
  other.items_.clear();
  other.touch();
}

TQelMapList& TQelMapList::operator=(TQelMapList&& other) noexcept
{
  if (this != &other) {
    releaseAll();
    items_ = std::move(other.items_);
    revision_ = other.revision_;
    other.items_.clear();
    other.touch();
  }
  return *this;
}

void TQelMapList::checkIndex(Integer Index) const
{
  if (Index < 0 || Index >= Count())
    RaiseListIndexError(Index);
}

TQELMapObjectMem TQelMapList::build(const TQELMapObject& Obj, DetailRef Detail,
                                    SharedRef<TQELMapAdres> AdresData,
                                    SharedRef<ExtraRecord> ExtraData)
{
  TQELMapObjectMem rec;
  static_cast<TQELMapObject&>(rec) = Obj;
  rec.Detail = std::move(Detail.Detail);
  rec.Members = std::move(Detail.Members);
  rec.AdresData = std::move(AdresData);
  rec.ExtraData = std::move(ExtraData);
  // A flag without its record would send every reader after a record that is not there.
  rec.Adres = bool(rec.AdresData);
  rec.Extra = bool(rec.ExtraData);
  return rec;
}

Integer TQelMapList::AddObjectMem(const TQELMapObjectMem& Obj)
{
  touch();
  items_.push_back(Obj);
  return Count() - 1;
}

Integer TQelMapList::AddObjectMem(TQELMapObjectMem&& Obj)
{
  touch();
  items_.push_back(std::move(Obj));
  return Count() - 1;
}

Integer TQelMapList::AddObjectFile(const TQELMapObject& Obj, DetailRef Detail,
                                   SharedRef<TQELMapAdres> AdresData,
                                   SharedRef<ExtraRecord> ExtraData)
{
  touch();
  items_.push_back(build(Obj, std::move(Detail), std::move(AdresData), std::move(ExtraData)));
  return Count() - 1;
}

void TQelMapList::InsertObjectMem(Integer Index, const TQELMapObjectMem& Obj)
{
  if (Index < 0 || Index > Count())
    RaiseListIndexError(Index);
  touch();
  items_.insert(items_.begin() + Index, Obj);
}

void TQelMapList::InsertObjectFile(Integer Index, const TQELMapObject& Obj, DetailRef Detail,
                                   SharedRef<TQELMapAdres> AdresData,
                                   SharedRef<ExtraRecord> ExtraData)
{
  if (Index < 0 || Index > Count())
    RaiseListIndexError(Index);
  touch();
  items_.insert(items_.begin() + Index,
                build(Obj, std::move(Detail), std::move(AdresData), std::move(ExtraData)));
}

TQELMapObjectMem TQelMapList::Get(Integer Index) const
{
  checkIndex(Index);
  return items_[std::size_t(Index)];
}

void TQelMapList::Put(Integer Index, const TQELMapObjectMem& Obj)
{
  checkIndex(Index);
  touch();
  items_[std::size_t(Index)] = Obj;
}

void TQelMapList::PutMapObject(Integer Index, const TQELMapObjectMem& Obj)
{
  if (Index >= Count())
    AddObjectMem(Obj);
  else
    Put(Index, Obj);
}

void TQelMapList::DeleteObject(Integer Index)
{
  checkIndex(Index);
  touch();
  // Erasing the record drops its references; a member list nobody else holds goes with
  // it, and its records drop theirs in turn, so nested groups are freed to the bottom.
  items_.erase(items_.begin() + Index);
}

void TQelMapList::DeleteObjects(std::span<const Integer> Positions)
{
  if (Positions.empty())
    return;
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    const Integer p = Positions[i];
    if (p < 0 || p >= Count() || (i > 0 && p <= Positions[i - 1]))
      RaiseListIndexError(p);
  }
  touch();
  // The kept records move down over the removed ones, each once; a removed record lets go
  // of what it refers to when it is overwritten or, at the end, erased.
  auto out = items_.begin() + Positions.front();
  std::size_t next = 0;
  for (auto it = out; it != items_.end(); ++it) {
    if (next < Positions.size() && it - items_.begin() == Positions[next]) {
      ++next;
      continue;
    }
    *out++ = std::move(*it);
  }
  items_.erase(out, items_.end());
}

void TQelMapList::InsertObjects(std::span<const Integer> Positions, std::span<const TQELMapObjectMem> Objs)
{
  if (Positions.size() != Objs.size())
    RaiseListIndexError(Count());
  if (Positions.empty())
    return;
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    const Integer p = Positions[i];
    if (p < 0 || std::int64_t(p) > std::int64_t(Count()) + std::int64_t(i) || (i > 0 && p <= Positions[i - 1]))
      RaiseListIndexError(p);
  }
  touch();
  const std::size_t old = items_.size();
  items_.resize(old + Positions.size());
  // Filled from the end: each place takes the last inserted record meant for it or else the
  // last old record not yet moved. Below the first inserted position nothing moves.
  std::size_t from = old;
  std::size_t left = Positions.size();
  for (std::size_t at = items_.size(); left > 0;) {
    --at;
    if (std::size_t(Positions[left - 1]) == at)
      items_[at] = Objs[--left];
    else
      items_[at] = std::move(items_[--from]);
  }
}

void TQelMapList::Clear()
{
  touch();
  releaseAll();
  container().swap(items_);
}

void TQelMapList::releaseAll() noexcept
{
  BlockReleaser releaser;
  for (TQELMapObjectMem& rec : items_) {
    releaser.release(rec.Detail);
    releaser.release(rec.AdresData);
    releaser.release(rec.ExtraData);
  }
}

TQELMapObjectMem TQelMapList::CopyObject(const TQELMapObjectMem& Obj)
{
  TQELMapObjectMem copy = Obj;
  if (Obj.Tag == okGroup && Obj.Members) {
    auto members = MakeShared<TQelMapList>();
    members->reserve(Obj.Members->Count());
    for (const TQELMapObjectMem& m : *Obj.Members)
      members->AddObjectMem(CopyObject(m));
    copy.Members = std::move(members);
  }
  ownRecords(copy);
  return copy;
}

TQELMapObjectMem TQelMapList::CloneObject(const TQELMapObjectMem& Obj, Integer& Code, Single DX,
                                          Single DY)
{
  TQELMapObjectMem clone = Obj;
  ownRecords(clone);  // before the shift, which must not reach the source's bytes
  clone.Kode = Code;
  ++Code;
  if (Obj.Tag == okGroup) {
    // The group's own centre stays; its members' centres move with them.
    if (Obj.Members) {
      auto members = MakeShared<TQelMapList>();
      members->reserve(Obj.Members->Count());
      for (const TQELMapObjectMem& m : *Obj.Members)
        members->AddObjectMem(CloneObject(m, Code, DX, DY));
      clone.Members = std::move(members);
    }
  } else {
    ShiftDetail(clone, DX, DY);
    clone.CentreX += DX;
    clone.CentreY += DY;
  }
  return clone;
}

const TQELMapObjectMem& TQelMapList::Items(Integer Index) const
{
  checkIndex(Index);
  return items_[std::size_t(Index)];
}

TQELMapObjectMem& TQelMapList::Items(Integer Index)
{
  checkIndex(Index);
  touch();
  return items_[std::size_t(Index)];
}

// ---- releasing on a helper thread -----------------------------------------------------------

namespace {

//! Set once the releaser has stopped (at exit): later lists are released by their caller.
std::atomic<bool> g_releaserGone{false};

//! The helper thread of ReleaseInBackground, started with the first list handed to it and
//! stopped, after the list it holds, when the process exits.
class Releaser {
 public:
  Releaser() : thread_([this] { run(); }) {}
  Releaser(const Releaser&) = delete;
  Releaser& operator=(const Releaser&) = delete;
  ~Releaser()
  {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    g_releaserGone.store(true, std::memory_order_release);
  }

  void release(TQelMapList&& list)
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !pending_ && !busy_; });
    pending_.emplace(std::move(list));
    lock.unlock();
    wake_.notify_all();
  }

  void wait()
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !pending_ && !busy_; });
  }

 private:
  void run()
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (!pending_)
        return;  // stopped with nothing left
      std::optional<TQelMapList> list = std::exchange(pending_, std::nullopt);
      busy_ = true;
      lock.unlock();
      list.reset();  // the records and every block only they held
      lock.lock();
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  //!< a list was handed over, or the process exits
  std::condition_variable done_;  //!< the releaser is idle
  std::optional<TQelMapList> pending_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;  //!< last: started once the rest is made
};

//! The releaser, or nullptr where it cannot be had or has stopped.
Releaser* releaser()
{
  if (g_releaserGone.load(std::memory_order_acquire))
    return nullptr;
  static Releaser* const instance = []() -> Releaser* {
    try {
      static Releaser r;
      return &r;
    } catch (const std::system_error&) {
      return nullptr;
    }
  }();
  return instance;
}

}  // namespace

void ReleaseInBackground(TQelMapList&& list)
{
  TQelMapList taken(std::move(list));
  if (taken.empty())
    return;
  if (Releaser* r = releaser())
    r->release(std::move(taken));
  // Otherwise `taken` is released here, on leaving.
}

void WaitForBackgroundReleases()
{
  if (Releaser* r = releaser())
    r->wait();
}

Integer TQelMapList::FindKode(Integer ID, Integer Count) const
{
  const Integer n = std::clamp(Count, Integer(0), this->Count());
  for (Integer i = 0; i < n; ++i)
    if (items_[std::size_t(i)].Kode == ID)
      return i;
  return -1;
}

}  // namespace korvane
