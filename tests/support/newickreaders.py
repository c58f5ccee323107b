"""Reads a Newick file of tavo's with Biopython, ete3 and DendroPy and checks it against the
phylogeny CSV of the same run: every taxon once, named by its id ("t17"), under its ancestor,
with the difference of their origin times as its branch's length; a tree that never forks also
holds its founder as a tip of length 0. Prints one line per reader, fails naming the first fault.

usage: newickreaders.py PHYLOGENY.csv TREES.nwk
"""

import csv
import sys

from Bio import Phylo
import dendropy
import ete3


def read_phylogeny(path):
    taxa = {}
    with open(path, newline="") as file:
        for row in csv.DictReader(file):
            ancestors = row["ancestor_list"].strip("[]")
            taxa[int(row["id"])] = (int(ancestors) if ancestors else None, float(row["origin_time"]))
    return taxa


def taxon_id(reader, name):
    assert name and name[0] == "t" and name[1:].isdigit(), f"{reader}: a node named {name!r}"
    return int(name[1:])


def check(reader, trees, taxa):
    """trees: for each tree, its nodes as (name, parent name or None, length or None, is leaf,
    the node's confidence value or None)."""
    seen = set()
    roots = [taxon for taxon, (ancestor, _) in taxa.items() if ancestor is None]
    assert len(trees) == len(roots), f"{reader}: {len(trees)} trees for {len(roots)} roots"
    for nodes in trees:
        # The founder's own tip aside, a tree forks when a node has two children.
        children = {}
        for name, parent, *_ in nodes:
            if parent is not None and parent != name:
                children[parent] = children.get(parent, 0) + 1
        forks = any(count > 1 for count in children.values())
        for name, parent, length, leaf, confidence in nodes:
            assert confidence is None, f"{reader}: {name} read as confidence {confidence}"
            taxon = taxon_id(reader, name)
            if parent == name:
                assert leaf and length == 0 and taxa[taxon][0] is None, f"{reader}: tip {name}"
                continue
            assert taxon in taxa, f"{reader}: {name} is no taxon"
            assert taxon not in seen, f"{reader}: {name} twice"
            seen.add(taxon)
            ancestor, origin = taxa[taxon]
            if parent is None:
                assert ancestor is None, f"{reader}: {name} is a root, its ancestor {ancestor}"
                continue
            assert taxon_id(reader, parent) == ancestor, f"{reader}: {name} under {parent}"
            expected = origin - taxa[ancestor][1]
            assert length == expected, f"{reader}: {name}'s length {length}, not {expected}"
        founder_tips = sum(1 for node in nodes if node[1] == node[0])
        assert founder_tips == (0 if forks else 1), f"{reader}: {founder_tips} founder tips"
    assert seen == set(taxa), f"{reader}: lacks {sorted(set(taxa) - seen)[:10]}"
    print(reader, "read", len(seen), "taxa in", len(trees), "trees")


def biopython(path):
    trees = []
    for tree in Phylo.parse(path, "newick"):
        nodes = []
        parents = {tree.root: None}
        for clade in tree.find_clades(order="preorder"):
            for child in clade.clades:
                parents[child] = clade.name
            nodes.append((clade.name, parents[clade], clade.branch_length, clade.is_terminal(),
                          clade.confidence))
        trees.append(nodes)
    return trees


def ete(path):
    trees = []
    with open(path) as file:
        for line in file:
            # format 1: the inner nodes' labels are names.
            tree = ete3.Tree(line.strip(), format=1)
            nodes = []
            for node in tree.traverse("preorder"):
                parent = node.up.name if node.up is not None else None
                nodes.append((node.name, parent, node.dist if parent else None, node.is_leaf(),
                              None))
            trees.append(nodes)
    return trees


def dendro(path):
    def name(node):
        return node.taxon.label if node.taxon is not None else node.label

    trees = []
    for tree in dendropy.TreeList.get(path=path, schema="newick"):
        nodes = []
        for node in tree.preorder_node_iter():
            parent = node.parent_node
            nodes.append((name(node), name(parent) if parent else None,
                          node.edge.length if parent else None, node.is_leaf(), None))
        trees.append(nodes)
    return trees


def main():
    taxa = read_phylogeny(sys.argv[1])
    for reader, read in (("Biopython", biopython), ("ete3", ete), ("DendroPy", dendro)):
        check(reader, read(sys.argv[2]), taxa)


main()
