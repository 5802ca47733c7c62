#!/usr/bin/python3
"""Reads a component from composed AppStream catalog data as a software
centre does, in the locale the process runs under.

Usage: software_centre.py CATALOG_DIR COMPONENT_ID [SEARCH_TERM...]

Prints the name, summary and description the user would read, then for
each search term whether the search lists the component.
"""
import locale
import sys
import warnings

import gi

gi.require_version("AppStream", "1.0")
from gi.repository import AppStream  # noqa: E402


def main():
    catalog, component_id, terms = sys.argv[1], sys.argv[2], sys.argv[3:]
    # AppStream picks the translation by the process's message locale.
    locale.setlocale(locale.LC_ALL, "")
    pool = AppStream.Pool()
    pool.set_load_std_data_locations(False)
    # Nothing of the system's catalogs, and no cache left behind.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        pool.set_cache_flags(AppStream.CacheFlags.NONE)
    pool.add_extra_data_location(catalog, AppStream.FormatStyle.CATALOG)
    pool.load(None)
    found = pool.get_components_by_id(component_id)
    if not found:
        print(f"FAIL: no component {component_id} in {catalog}", file=sys.stderr)
        sys.exit(1)
    component = found[0]
    print("name:", component.get_name())
    print("summary:", component.get_summary())
    print("description:", " ".join(component.get_description().split()))
    for term in terms:
        listed = any(hit.get_id() == component_id for hit in pool.search(term))
        print(f"search {term}:", "listed" if listed else "not listed")


if __name__ == "__main__":
    main()
