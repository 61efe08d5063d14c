// Base of every object that takes part in a graph: fields and engines, scene
// and spatial nodes, widgets, XML nodes, shared resources. A linker keeps two
// ordered lists of partners, its masters and its slaves, and every link stands
// in both: when S is a slave of M, M is in the master list of S and S in the
// slave list of M. A link is made from the slave's side (`connect`), which the
// master accepts with its `addSlave`. The linker gives the lists no meaning;
// derived classes do (children, clients, change propagation).
//
// The graph is kept acyclic: a link that would close a cycle, also a link of
// an object to itself, is refused. Nothing here locks; the owner of a graph
// serialises changes to it.
//
// A long slave list (a font or a desktop with thousands of clients) is also
// indexed by address, so adding and removing a slave stays O(1) however
// many there are. Derived classes therefore change the slave list only
// through the operations below, never on the list itself.
#pragma once

#include <list>
#include <memory>
#include <unordered_map>

namespace VYR::SYSTEM {

class linker {
public:
    using linkerList = std::list<linker*>;

    // --- construction, copy, destruction ---------------------------------
    linker();
    // Connects to master at once (see connect); a null master leaves the
    // object unconnected.
    linker(linker* master, bool enable);
    // A copy has the source's three flags and no links.
    linker(const linker& other);
    // Unlinks the object from all its partners first (both sides), then
    // copies the three flags. Links are never copied.
    linker& operator=(const linker& other);
    // Unlinks from every master (front first, each master's removeSlave runs)
    // and from every slave (each slave's disconnect(this, false) runs).
    virtual ~linker();

    // --- links -------------------------------------------------------------
    // Drops the link to master; master's removeSlave runs.
    virtual void disconnect(linker* master);
    // Drops the link to the first master only.
    virtual void disconnect();
    // Drops every master; each one's removeSlave runs.
    virtual void disconnectFromAllMaster();
    // Makes this object a slave of master and sets connectionEnabled to enable.
    // Returns this, or null when refused: null master, master already linked,
    // master refusing the slave, or a link that would close a cycle. A refused
    // connect changes nothing.
    virtual linker* connect(linker* master, bool enable);
    // As connect, placing this object just before / after sibling in master's
    // slave list; sibling must be a slave of master, else null.
    virtual linker* connectBefore(linker* master, linker* sibling, bool enable);
    virtual linker* connectAfter(linker* master, linker* sibling, bool enable);

    // Calls disconnect(this, false) on every slave, in list order, then
    // empties the slave list.
    void disconnectSlaves();

    // --- queries -----------------------------------------------------------
    bool isLeaf() const { return slaves.empty(); }
    bool isConnected() const { return !masters.empty(); }
    int getMastersCount() const { return static_cast<int>(masters.size()); }
    int getSlavesCount() const { return static_cast<int>(slaves.size()); }

    linker* getFrontMaster() { return masters.empty() ? nullptr : masters.front(); }
    const linker* getFrontMaster() const { return masters.empty() ? nullptr : masters.front(); }
    linker* getBackMaster() { return masters.empty() ? nullptr : masters.back(); }
    const linker* getBackMaster() const { return masters.empty() ? nullptr : masters.back(); }
    linker* getFrontSlave() { return slaves.empty() ? nullptr : slaves.front(); }
    const linker* getFrontSlave() const { return slaves.empty() ? nullptr : slaves.front(); }
    linker* getBackSlave() { return slaves.empty() ? nullptr : slaves.back(); }
    const linker* getBackSlave() const { return slaves.empty() ? nullptr : slaves.back(); }

    // Entry at 0-based position i, null when i is out of range.
    linker* getMasterAtIndex(int i);
    const linker* getMasterAtIndex(int i) const;
    linker* getSlaveAtIndex(int i);
    const linker* getSlaveAtIndex(int i) const;
    // Position of the first entry equal to l, or -1.
    int getIndexOfMaster(const linker* l) const;
    int getIndexOfSlave(const linker* l) const;

    // The lists themselves, in order, for walking them.
    const linkerList& getMasters() const { return masters; }
    const linkerList& getSlaves() const { return slaves; }

    bool isConnectTo(linker* master) const;
    // True when ancestor is reachable through masters, first master's chain
    // first. The object itself does not count.
    bool isChildOf(const linker* ancestor) const;

    bool isConnectionEnabled() const { return connectionEnabled; }
    void setEnableConnection(bool enable) { connectionEnabled = enable; }

protected:
    // Drops master from the master list (first equal entry); when notify,
    // master's removeSlave runs. Does nothing when master is not linked.
    virtual void disconnect(linker* master, bool notify);
    // Drops the first master; when notify, its removeSlave runs first.
    virtual void disconnect(bool notify);
    // First master; null when there is none.
    virtual linker* getMasterFrontFirst() const;
    // Empty the own list only: the partners are not told.
    virtual void clearSlaves();
    virtual void clearMasters();
    virtual linker* connectTo(linker* master, bool enable);
    virtual linker* connectToBefore(linker* master, linker* sibling, bool enable);
    virtual linker* connectToAfter(linker* master, linker* sibling, bool enable);
    // Run on the master: accepts slave at the back (true). A slave already
    // listed is accepted once, with a console line.
    virtual bool addSlave(linker* slave);
    // Insert slave next to sibling; false when sibling is not a slave.
    virtual bool addSlaveBefore(linker* slave, linker* sibling);
    virtual bool addSlaveAfter(linker* slave, linker* sibling);
    // Removes every entry equal to slave; the slave is not told.
    virtual void removeSlave(linker* slave);
    // For addSlave overrides: slave at the back of the list, unchecked.
    void appendSlave(linker* slave);
    // Moves a listed slave to the back, keeping the link.
    void moveSlaveToBack(linker* slave);

    bool isConnectTo(linker* master, linkerList::iterator& where);

    // Change notification from a master (fields run their handlers and
    // notify their own slaves); a linker that is no field ignores it.
    virtual void invokeDelegate() { }
    static void invokeDelegateOf(linker* l) { l->invokeDelegate(); }

    bool connectionEnabled = false;
    bool multipleSlavesAllowed = true;
    bool multipleMastersAllowed = true;
    linkerList masters;
    linkerList slaves;

private:
    // Lists shorter than this are searched; longer ones get the index.
    static constexpr std::size_t INDEXED_SLAVES = 32;
    using slaveIndex = std::unordered_map<const linker*, linkerList::iterator>;

    linkerList::iterator findSlave(const linker* slave);
    // Keeps the index in step with an entry just put into the list; builds
    // it once the list is long, drops it should an address repeat.
    void indexSlave(linkerList::iterator at);
    void forgetSlaveIndex() { slavesByAddress.reset(); }

    std::unique_ptr<slaveIndex> slavesByAddress;

    enum class placement { back, before, after };
    linker* connectWith(linker* master, linker* sibling, bool enable, placement where);
    bool insertSlave(linker* slave, linker* sibling, placement where);
    void evictFirstSlave();
};

} // namespace VYR::SYSTEM
