// The library store's topics and the process's shared list of them, filled
// by its answer and read by the topic screens. Main thread only: the list
// has no lock.
#pragma once

#include "Classes/BookStore/Records/StoreText.h"

#include <memory>
#include <vector>

// One topic (a curated subject list) of the library store, and the
// process's shared list of them.
class OrviaTopicInformation {
public:
    OrviaTopicInformation() = default;
    OrviaTopicInformation(StoreText identifier, StoreText name, StoreText notes);

    // Sent as the "subjectidentifier" of the topic's book list.
    StoreText identifier;
    StoreText name;
    StoreText notes;

    using List = std::vector<std::shared_ptr<OrviaTopicInformation>>;
    static List* getOrviaTopicList();
    static bool isNeedLoadTopicList();
    static void setNeedLoadTopicList(bool need);
    static void addToOrviaTopicList(std::shared_ptr<OrviaTopicInformation> record);
    static void addToOrviaTopicList(const StoreText& identifier, const StoreText& name, const StoreText& notes);
    static void destroyOrviaTopicList();
};
