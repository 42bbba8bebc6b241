#pragma once
// Sorting a grid by the column whose title was clicked.

class ColunaGrid;

// Sorts the grid of `Column` by its field and marks it: a click on an unsorted column sorts ascending (" ▲", the
// title font one pixel smaller), the next click descending (" ▼"), then ascending again; any other column loses
// its marker and its smaller font. The sorted column's cells take the tooltip background, the others white.
// The query's index field names are the only memory of the sort.
void OrdenarGrid(const ColunaGrid& Column);
